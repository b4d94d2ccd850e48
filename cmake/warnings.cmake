# The warnings of every build of ours: the product, the tests and the bench
# (CMakeLists.txt), and the fuzz targets (fuzz/CMakeLists.txt).
set(flat_warnings -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wpedantic)
