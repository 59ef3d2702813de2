#include "resources/Pictures.h"

namespace pivrel::resources {

QString IconPicture(int size) { return QStringLiteral(":/pivrel/icon-%1.png").arg(size); }

QString OpenMicrophonePicture(int size) { return QStringLiteral(":/pivrel/mic-open-%1.png").arg(size); }

QString SplashPicture() { return QStringLiteral(":/pivrel/splash.jpg"); }

}  // namespace pivrel::resources
