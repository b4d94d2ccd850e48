// The writer of whole files through its seams: the new file's mode, a close
// that fails, a name that clashes, the file a link or a descriptor leads
// to; and FILE-is-OUT judged by a file's identity.
#include "reports/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_writes.h"
#include "reports/depfile.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "old\n";
const std::string kNew = "new\n";

// FILE replaced by kNew through the writer: 0 or the errno.
int replace_with_new(const std::string& file) {
    reports::WholeFile whole;
    if (const int failure = whole.open(file)) return failure;
    if (const int failure = platform::write_all(whole.fd(), kNew.data(), kNew.size())) return failure;
    return whole.replace();
}

// The seams as the host gives them, again after each test.
class WholeFileTest : public testing::Test {
protected:
    void TearDown() override { reports::whole_file_host = saved_; }

    const reports::WholeFileHost saved_ = reports::whole_file_host;
    test_support::Sandbox box;
};

// The mode that a new file gets, 0666 less the umask, whatever FILE's was.
TEST_F(WholeFileTest, GivesTheModeOfANewFile) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        box.write("file", kOld);
        ASSERT_EQ(chmod(box.path("file").c_str(), 0640), 0);
        const test_support::ChildResult r = test_support::run_in_child([this, mask] {
            umask(mask);
            _exit(replace_with_new(box.path("file")));
        });
        ASSERT_EQ(r.status, 0);
        struct stat st;
        ASSERT_EQ(stat(box.path("file").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(box.read("file"), kNew);
    }
}

int failing_close(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}

// A close that fails leaves FILE as it was, and no new file.
TEST_F(WholeFileTest, LeavesFileWhereTheCloseFails) {
    box.write("file", kOld);
    reports::whole_file_host.close = failing_close;

    EXPECT_EQ(replace_with_new(box.path("file")), EIO);

    EXPECT_EQ(box.read("file"), kOld);
    EXPECT_EQ(test_support::host_files(box.root()), std::set<std::string>{"file"});
}

std::vector<uint64_t> draws;
uint64_t next_draw() {
    const uint64_t value = draws.front();
    draws.erase(draws.begin());
    return value;
}

// A file under the name drawn first is left alone: another name is drawn,
// and FILE replaced all the same.
TEST_F(WholeFileTest, DrawsAnotherNameOnAClash) {
    box.write("file", kOld);
    reports::whole_file_host.random = next_draw;
    std::string first;
    {
        draws = {7};
        reports::WholeFile probe;
        ASSERT_EQ(probe.open(box.path("file")), 0);
        first = fs::path(probe.beside()).filename().string();
        EXPECT_LE(first.size(), 20u) << "a short name of its own";
    }
    box.write(first, "planted\n");
    draws = {7, 8};

    EXPECT_EQ(replace_with_new(box.path("file")), 0);

    EXPECT_TRUE(draws.empty()) << "no second name drawn";
    EXPECT_EQ(box.read(first), "planted\n");
    EXPECT_EQ(box.read("file"), kNew);
    EXPECT_EQ(test_support::host_files(box.root()), (std::set<std::string>{"file", first}));
}

// Links: the file that a chain of them finally leads to replaced, its new
// file made beside it, each link kept; a dangling one makes the file it
// names; a link into the table of descriptors is what its descriptor is.
TEST_F(WholeFileTest, ReplacesTheFileThatLinksLeadTo) {
    box.mkdir("real");
    box.mkdir("links");
    box.write("real/file", kOld);
    fs::create_symlink("../real/file", box.path("links/one"));
    fs::create_symlink("links/one", box.path("two"));
    fs::create_symlink("real/absent", box.path("dangling"));

    reports::WholeFile whole;
    ASSERT_EQ(whole.open(box.path("two")), 0);
    EXPECT_TRUE(fs::equivalent(fs::path(whole.beside()).parent_path(), box.path("real"))) << whole.beside();
    whole.discard();
    EXPECT_EQ(replace_with_new(box.path("two")), 0);
    EXPECT_EQ(replace_with_new(box.path("dangling")), 0);

    EXPECT_EQ(box.read("real/file"), kNew);
    EXPECT_EQ(box.read("real/absent"), kNew);
    for (const std::string link : {"two", "links/one", "dangling"}) EXPECT_TRUE(fs::is_symlink(box.path(link))) << link;
    EXPECT_EQ(test_support::host_files(box.path("real")), (std::set<std::string>{"file", "absent"}));
}

TEST_F(WholeFileTest, TakesADescriptorsLinkForWhatItIs) {
    box.write("file", kOld);
    const int file_fd = open(box.path("file").c_str(), O_WRONLY);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);

    reports::WholeFile to_file;
    ASSERT_EQ(to_file.open("/proc/self/fd/" + std::to_string(file_fd)), 0);
    reports::WholeFile to_pipe;
    ASSERT_EQ(to_pipe.open("/proc/self/fd/" + std::to_string(ends[1])), 0);

    EXPECT_EQ(to_file.target(), fs::canonical(box.path("file")).string());
    EXPECT_FALSE(to_file.in_place());
    EXPECT_TRUE(to_pipe.in_place());
    to_file.discard();
    to_pipe.discard();
    for (const int fd : {file_fd, ends[0], ends[1]}) close(fd);
}

// A directory is no file to write: EISDIR, as error 2 says it.
TEST_F(WholeFileTest, RefusesADirectory) {
    box.mkdir("dir");
    EXPECT_EQ(replace_with_new(box.path("dir")), EISDIR);
    EXPECT_TRUE(fs::is_directory(box.path("dir")));
}

// Two paths that the seam gives the same inode: FILE is OUT on the same
// device, and not where OUT lies on another.
dev_t out_device = 0;
int same_inode(const char* path, struct stat* st) {
    if (::stat(path, st) != 0) return -1;
    st->st_ino = 42;
    if (std::string_view(path).ends_with("out")) st->st_dev = out_device;
    return 0;
}

TEST_F(WholeFileTest, JudgesFileIsOutByDeviceAndInode) {
    box.write("file", kOld);
    box.write("out", kOld);
    struct stat st;
    ASSERT_EQ(stat(box.path("file").c_str(), &st), 0);
    reports::whole_file_host.stat = same_inode;

    out_device = st.st_dev;
    EXPECT_TRUE(reports::is_out_file(box.path("file"), box.path("out")));
    out_device = st.st_dev + 1;
    EXPECT_FALSE(reports::is_out_file(box.path("file"), box.path("out")));
}

} // namespace
