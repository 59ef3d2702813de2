// The pictures made at build time and embedded into the program.
#include <QFile>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include "resources/Pictures.h"

namespace pivrel::resources {
namespace {

struct FrameHeader {
  int marker = 0;  // 0xC0 baseline, 0xC2 progressive...
  int height = 0;
  int width = 0;
  int components = 0;
};

// The first start-of-frame header of a JPEG file, read marker by marker.
std::optional<FrameHeader> ReadFrameHeader(const QByteArray& jpeg) {
  const auto byte = [&jpeg](qsizetype i) { return static_cast<unsigned char>(jpeg.at(i)); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
  qsizetype at = 2;
  while (at + 9 < jpeg.size()) {
    if (byte(at) != 0xFF) return std::nullopt;
    const int marker = byte(at + 1);
    const int length = byte(at + 2) * 256 + byte(at + 3);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return FrameHeader{marker, byte(at + 5) * 256 + byte(at + 6), byte(at + 7) * 256 + byte(at + 8), byte(at + 9)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

TEST(Pictures, SplashIsAColourBaselineJpegOf328By247) {
  QFile file(SplashPicture());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto header = ReadFrameHeader(file.readAll());
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->marker, 0xC0);  // baseline
  EXPECT_EQ(header->width, 328);
  EXPECT_EQ(header->height, 247);
  EXPECT_EQ(header->components, 3);
  const QImage image(SplashPicture());
  EXPECT_EQ(image.size(), QSize(328, 247));
  EXPECT_FALSE(image.allGray());
}

TEST(Pictures, IconAndOpenMicrophoneIconComeIn16_32And48Pixels) {
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    const QImage image(IconPicture(size));
    const QImage open(OpenMicrophonePicture(size));
    for (const QImage* picture : {&image, &open}) {
      ASSERT_FALSE(picture->isNull());
      EXPECT_EQ(picture->size(), QSize(size, size));
      EXPECT_TRUE(picture->hasAlphaChannel());
      EXPECT_FALSE(picture->allGray());
    }
    EXPECT_NE(image, open);
  }
}

}  // namespace
}  // namespace pivrel::resources
