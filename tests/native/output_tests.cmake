# output: tests of the native output layer
