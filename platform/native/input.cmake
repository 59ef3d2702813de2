# input: sources and libraries of the native input layer
