// A pseudo-terminal as a child's standard output, as a user's is.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace test_support {

// A child is given slave() as a standard file (ChildFiles::stdout_fd, or a
// dup2 of its own); the test reads what the terminal showed from the master
// side. Construction throws when no pseudo-terminal can be opened.
class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int slave() const { return slave_; }
    // What the terminal shows until every child on it has ended, CR LF line
    // ends as the terminal made them. Closes the test's slave first; call it
    // once, after the children have started. `as_it_grows` sees all that was
    // shown so far each time more comes, and may signal a child.
    std::string shown(const std::function<void(const std::string&)>& as_it_grows = {});

    // For a program that its user talks to (a shell's readline): keys typed
    // at the terminal, as a user types them.
    void type(std::string_view keys);
    // What the terminal shows from where the last call ended up to the end
    // of the first `marker` after it. Throws when the marker has not come
    // within kChildSeconds, or the terminal has no program left.
    std::string shown_until(std::string_view marker);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string unread_; // shown after the last marker
};

} // namespace test_support
