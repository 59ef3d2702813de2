# input: tests of the native input layer
