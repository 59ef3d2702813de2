// Paints the program's icon (16, 32 and 48 px PNG, embedded in the program;
// 128 and 256 px for the desktop's icon theme and software centres) and its
// splash picture (a 328 x 247 colour baseline JPEG) into the folder given as
// the only argument. Runs at build time on Qt's offscreen platform, so the pictures
// are made by the project and need no drawing program.
//
// The motif: a round controller button with radio waves leaving it, in the
// lime green of the task monitor. The tray's open-microphone icon
// (mic-open-16/32/48.png) shows the microphone gate letting sound through:
// a white microphone on the same tile in on-air red. pivrel.ico holds the
// 16, 32 and 48 px icon for the Windows program.
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>

namespace {

const QColor kLime(0, 255, 0);
const QColor kDeepGreen(0, 96, 0);
const QColor kPanel(40, 44, 40);

// The controller button with `waves` arcs, drawn into the square `box`.
void PaintMotif(QPainter& p, const QRectF& box, int waves, bool outline) {
  const qreal s = box.width();
  const QPointF centre(box.left() + s * 0.36, box.center().y());
  const qreal r = s * 0.22;

  QRadialGradient cap(centre - QPointF(r * 0.35, r * 0.35), r * 1.4);
  cap.setColorAt(0.0, QColor(190, 255, 190));
  cap.setColorAt(0.45, kLime);
  cap.setColorAt(1.0, kDeepGreen);
  p.setBrush(cap);
  p.setPen(outline ? QPen(QColor(0, 40, 0), qMax<qreal>(1.0, s / 32.0)) : Qt::NoPen);
  p.drawEllipse(centre, r, r);

  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= waves; ++i) {
    const qreal radius = r + s * 0.13 * i;
    QPen pen(kLime, qMax<qreal>(1.2, s * 0.065));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF arc(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    p.drawArc(arc, -45 * 16, 90 * 16);
  }
}

// The rounded tile every icon stands on, shaded from `top` to `bottom`;
// gives the tile's rectangle for what is painted on it.
QRectF PaintTile(QPainter& p, int size, const QColor& top, const QColor& bottom) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal inset = size <= 16 ? 0.5 : size / 24.0;
  const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
  QLinearGradient back(tile.topLeft(), tile.bottomLeft());
  back.setColorAt(0.0, top);
  back.setColorAt(1.0, bottom);
  p.setBrush(back);
  p.setPen(QPen(QColor(0, 0, 0), size <= 16 ? 1.0 : size / 32.0));
  p.drawRoundedRect(tile, size * 0.2, size * 0.2);
  return tile;
}

QImage Icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const QRectF tile = PaintTile(p, size, QColor(70, 76, 70), QColor(20, 22, 20));
  PaintMotif(p, tile, size <= 16 ? 1 : 2, size > 16);
  return image;
}

QImage Splash() {
  QImage image(328, 247, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QRadialGradient glow(QPointF(70, 108), 260);
  glow.setColorAt(0.0, QColor(26, 46, 26));
  glow.setColorAt(1.0, QColor(0, 0, 0));
  p.fillRect(image.rect(), glow);

  PaintMotif(p, QRectF(6, 46, 124, 124), 3, true);

  QFont title("DejaVu Sans");
  title.setPixelSize(44);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(235, 255, 235));
  p.drawText(QRectF(140, 62, 180, 56), Qt::AlignLeft | Qt::AlignVCenter, "Pivrel");

  QFont line("DejaVu Sans");
  line.setPixelSize(13);
  p.setFont(line);
  p.setPen(kLime);
  p.drawText(QRectF(143, 118, 180, 20), Qt::AlignLeft | Qt::AlignVCenter, "push-to-talk relay");
  p.setPen(QColor(150, 170, 150));
  p.drawText(QRectF(143, 138, 180, 20), Qt::AlignLeft | Qt::AlignVCenter, "version 1.3.1");

  p.setPen(QPen(QColor(0, 120, 0), 1));
  p.drawLine(QPointF(16, 206.5), QPointF(312, 206.5));
  QFont small("DejaVu Sans");
  small.setPixelSize(10);
  p.setFont(small);
  p.setPen(QColor(120, 140, 120));
  p.drawText(QRectF(16, 212, 296, 16), Qt::AlignLeft | Qt::AlignVCenter, "Hold your controller button, talk, let go.");
  p.drawText(QRectF(16, 226, 296, 16), Qt::AlignLeft | Qt::AlignVCenter, "(c) Pivrel developers");
  return image;
}

bool Save(const QImage& image, const QString& path, const char* format) {
  QImageWriter writer(path, format);
  if (std::string_view(format) == "jpg") {
    writer.setQuality(92);
    writer.setProgressiveScanWrite(false);  // baseline
    writer.setOptimizedWrite(false);
  }
  if (!writer.write(image)) {
    std::fprintf(stderr, "make_pictures: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

// A Windows icon file holding each picture as a PNG entry (the Windows
// program's icon resource).
bool SaveIconFile(const QList<QImage>& images, const QString& path) {
  QList<QByteArray> pngs;
  for (const QImage& image : images) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png")) return false;
    pngs.append(png);
  }
  QByteArray file;
  QDataStream stream(&file, QIODevice::WriteOnly);
  stream.setByteOrder(QDataStream::LittleEndian);
  stream << quint16(0) << quint16(1) << quint16(pngs.size());  // reserved, type icon, count
  quint32 offset = 6 + 16 * quint32(pngs.size());
  for (qsizetype i = 0; i < pngs.size(); ++i) {
    const int side = images[i].width();
    stream << quint8(side >= 256 ? 0 : side) << quint8(side >= 256 ? 0 : side) << quint8(0) << quint8(0)
           << quint16(1) << quint16(32) << quint32(pngs[i].size()) << offset;
    offset += quint32(pngs[i].size());
  }
  for (const QByteArray& png : pngs) stream.writeRawData(png.constData(), int(png.size()));
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

// The tray icon while the microphone gate has the microphone open.
QImage OpenMicrophoneIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const QRectF tile = PaintTile(p, size, QColor(235, 50, 40), QColor(120, 0, 0));

  const qreal s = tile.width();
  const qreal cx = tile.center().x();
  // The capsule.
  const QRectF capsule(cx - s * 0.16, tile.top() + s * 0.12, s * 0.32, s * 0.46);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(capsule, s * 0.16, s * 0.16);
  // The holder around its lower half, the stem and the foot.
  QPen line(Qt::white, qMax<qreal>(1.2, s * 0.07));
  line.setCapStyle(Qt::RoundCap);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  const qreal holder = s * 0.26;
  const QRectF arc(cx - holder, capsule.center().y() - holder * 0.95, holder * 2, holder * 2);
  p.drawArc(arc, 200 * 16, 140 * 16);
  const qreal stem_top = arc.bottom();
  p.drawLine(QPointF(cx, stem_top), QPointF(cx, tile.top() + s * 0.86));
  p.drawLine(QPointF(cx - s * 0.16, tile.top() + s * 0.86), QPointF(cx + s * 0.16, tile.top() + s * 0.86));
  return image;
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "make_pictures: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  for (int size : {16, 32, 48, 128, 256}) ok = Save(Icon(size), out.filePath(QString("icon-%1.png").arg(size)), "png") && ok;
  for (int size : {16, 32, 48}) {
    ok = Save(OpenMicrophoneIcon(size), out.filePath(QString("mic-open-%1.png").arg(size)), "png") && ok;
  }
  ok = Save(Splash(), out.filePath("splash.jpg"), "jpg") && ok;
  ok = SaveIconFile({Icon(16), Icon(32), Icon(48)}, out.filePath("pivrel.ico")) && ok;
  return ok ? 0 : 1;
}
