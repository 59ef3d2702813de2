# sound: tests of the native sound layer
