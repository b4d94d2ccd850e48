# Included after project() (CMAKE_PROJECT_INCLUDE) by the bench's second
# release build: the compiler's link-time optimisation options emptied, so
# that the same build runs without it.
set(CMAKE_CXX_COMPILE_OPTIONS_IPO "")
