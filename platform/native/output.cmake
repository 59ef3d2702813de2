# output: sources and libraries of the native output layer
