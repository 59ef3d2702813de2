// Where the program's pictures are: Qt resource paths of the files that
// make_pictures paints at build time.
#pragma once

#include <QString>

namespace pivrel::resources {

// The program's icon at `size` px (16, 32 or 48).
QString IconPicture(int size);

// The tray icon while the microphone gate has the microphone open, at
// `size` px (16, 32 or 48).
QString OpenMicrophonePicture(int size);

// The splash picture: a colour baseline JPEG of 328 x 247.
QString SplashPicture();

}  // namespace pivrel::resources
