# The listing killed 81 times in the middle: 37 s alone in the sanitizer
# build (clang-debug), 40 s among the other tests at -j8, a third of it in
# g++ Debug; 60 s would leave too little for a loaded machine.
set_tests_properties(NothingLost.RunEndedBySignalLeavesOldLinesThenWholeNewLines PROPERTIES TIMEOUT 120)
