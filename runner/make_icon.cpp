// Makes the Windows program's icon from the app's logo: one .ico file with images of 16, 24, 32,
// 48, 64, 128 and 256 pixels, each 32-bit colour with alpha, stored as PNG (which Windows reads
// at every size). Usage: varnel_make_icon logo.png varnel.ico
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <vector>

namespace {

void putWord(QByteArray& out, quint16 value) {
  out.append(static_cast<char>(value & 0xff));
  out.append(static_cast<char>(value >> 8));
}

void putDword(QByteArray& out, quint32 value) {
  putWord(out, static_cast<quint16>(value & 0xffff));
  putWord(out, static_cast<quint16>(value >> 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s logo.png out.ico\n", argv[0]);
    return 2;
  }
  QImage logo(QString::fromLocal8Bit(argv[1]));
  if (logo.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  logo = logo.convertToFormat(QImage::Format_ARGB32);
  const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  std::vector<QByteArray> images;
  for (int size : sizes) {
    const QImage scaled = logo.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    images.push_back(png);
  }
  QByteArray ico;
  putWord(ico, 0);  // reserved
  putWord(ico, 1);  // an icon
  putWord(ico, static_cast<quint16>(images.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = sizes[i];
    ico.append(static_cast<char>(size == 256 ? 0 : size));  // 0 stands for 256
    ico.append(static_cast<char>(size == 256 ? 0 : size));
    ico.append('\0');  // no palette
    ico.append('\0');
    putWord(ico, 1);   // colour planes
    putWord(ico, 32);  // bits per pixel
    putDword(ico, static_cast<quint32>(images[i].size()));
    putDword(ico, offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) ico.append(image);
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
