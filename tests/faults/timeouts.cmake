# The listing killed 81 times in the middle: 37 s alone in the sanitizer
# build (clang-debug), 40 s among the other tests at -j8, 46 s on a machine
# loaded with other builds (a load of 11 to 41 on 15 cores), a third of it in
# g++ Debug; 60 s would leave too little.
set_tests_properties(NothingLost.RunEndedBySignalLeavesOldLinesThenWholeNewLines PROPERTIES TIMEOUT 120)
