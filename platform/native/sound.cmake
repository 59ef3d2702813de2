# sound: sources and libraries of the native sound layer
