#pragma once

// Small picture files that cost a decoder far more than their size suggests ("bombs"), made on
// the fly so that no large file is committed. The decoder tests and the reliability driver
// (tests/reliability) both use them.

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace bombs {

inline void Put16(QByteArray& bytes, qsizetype at, int value) {
  qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data() + at);
}
inline void Put32(QByteArray& bytes, qsizetype at, int64_t value) {
  qToLittleEndian<quint32>(static_cast<quint32>(value), bytes.data() + at);
}

// The 40 bytes that open a placeable Windows metafile: the placeable header with the bounding
// box 0, 0, right, bottom at the given units per inch, then the standard header.
inline QByteArray WmfHeaders(int right, int bottom, int unitsPerInch) {
  QByteArray wmf(40, '\0');
  Put32(wmf, 0, 0x9AC6CDD7);
  Put16(wmf, 10, right);
  Put16(wmf, 12, bottom);
  Put16(wmf, 14, unitsPerInch);
  quint16 sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<quint16>(wmf.constData() + 2 * i);
  Put16(wmf, 20, sum);
  Put16(wmf, 22, 1);       // in memory
  Put16(wmf, 24, 9);       // header words
  Put16(wmf, 26, 0x0300);  // version
  Put16(wmf, 32, 8);       // object table size
  return wmf;
}

// One Windows metafile record: its size in words, the function, the parameter words.
inline QByteArray WmfRecord(int function, const std::vector<int>& params) {
  QByteArray r(static_cast<qsizetype>(6 + 2 * params.size()), '\0');
  Put32(r, 0, static_cast<int64_t>(3 + params.size()));
  Put16(r, 4, function);
  for (size_t i = 0; i < params.size(); ++i) Put16(r, static_cast<qsizetype>(6 + 2 * i), params[i]);
  return r;
}

// A 2000 x 2000 pixel placeable metafile (30000 units at 1440 units per inch on a 96-dpi
// display) of `records` records, each drawing the letter "A" in the default font, then the end
// record.
inline QByteArray WmfOfManyRecords(qsizetype records) {
  QByteArray wmf = WmfHeaders(30000, 30000, 1440);
  const QByteArray text = WmfRecord(0x0521, {1, 'A', 1000, 1000});  // length, text, y, x
  wmf.reserve(wmf.size() + records * text.size() + 6);
  for (qsizetype i = 0; i < records; ++i) wmf += text;
  wmf += WmfRecord(0x0000, {});
  return wmf;
}

// One enhanced metafile record: type, size, 32-bit parameters.
inline QByteArray EmfRecord(int type, const std::vector<int64_t>& params) {
  QByteArray r(static_cast<qsizetype>(8 + 4 * params.size()), '\0');
  Put32(r, 0, type);
  Put32(r, 4, r.size());
  for (size_t i = 0; i < params.size(); ++i) Put32(r, static_cast<qsizetype>(8 + 4 * i), params[i]);
  return r;
}

// An enhanced metafile of a width x height pixel frame on a 96-dpi reference device: the
// header, `count` copies of the records, the end record.
inline QByteArray EmfFile(const std::vector<QByteArray>& records, qsizetype count = 1,
                          int width = 96, int height = 48) {
  QByteArray header(88, '\0');
  Put32(header, 0, 1);  // EMR_HEADER
  Put32(header, 4, 88);
  Put32(header, 16, width - 1);  // bounds, pixels
  Put32(header, 20, height - 1);
  Put32(header, 32, width * 2540 / 96);  // frame, 0.01 mm
  Put32(header, 36, height * 2540 / 96);
  Put32(header, 40, 0x464D4520);  // " EMF"
  Put32(header, 44, 0x00010000);  // version
  Put32(header, 52, static_cast<int64_t>(records.size()) * count + 2);
  Put16(header, 56, 1);     // handles
  Put32(header, 72, 9600);  // device pixels
  Put32(header, 76, 9600);
  Put32(header, 80, 2540);  // device millimetres
  Put32(header, 84, 2540);
  QByteArray block;
  for (const QByteArray& r : records) block += r;
  QByteArray emf = header;
  emf.reserve(header.size() + block.size() * count + 20);
  for (qsizetype i = 0; i < count; ++i) emf += block;
  emf += EmfRecord(14, {0, 0, 20});  // EMR_EOF: no palette
  Put32(emf, 48, emf.size());        // file bytes
  return emf;
}

// An enhanced metafile of a width x height pixel frame holding `records` small rectangles.
inline QByteArray EmfOfManyRecords(qsizetype records, int width = 96, int height = 48) {
  return EmfFile({EmfRecord(43, {10, 10, 20, 20})}, records, width, height);
}

// A progressive grayscale JPEG of side x side white pixels whose second scan (the first one for
// the AC coefficients, at full precision) is followed by `repeats` copies of itself, 2 + repeats
// scans in all. The decoding library accepts each copy as valid and decodes it over the whole
// picture again.
inline QByteArray JpegRepeatingOneScan(int side, int repeats) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(side);
  info.image_height = static_cast<JDIMENSION>(side);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  static jpeg_scan_info script[2] = {{1, {0, 0, 0, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 63, 0, 0}};
  info.scan_info = script;
  info.num_scans = 2;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(side), 255);
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const QByteArray file(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);

  // Find where each scan's tables and data begin and end: markers after SOI, a scan's entropy
  // data running to the next marker that is neither a stuffed byte nor a restart.
  const auto at = [&](qsizetype i) { return static_cast<uint8_t>(file[i]); };
  std::vector<qsizetype> scanEnds;
  qsizetype p = 2;
  while (p + 4 <= file.size() && at(p) == 0xFF && at(p + 1) != 0xD9) {
    const int marker = at(p + 1);
    p += 2 + (at(p + 2) << 8) + at(p + 3);
    if (marker != 0xDA) continue;
    while (p + 1 < file.size() &&
           !(at(p) == 0xFF && at(p + 1) != 0 && (at(p + 1) < 0xD0 || at(p + 1) > 0xD7)))
      ++p;
    scanEnds.push_back(p);
  }
  if (scanEnds.size() != 2) throw std::runtime_error("unexpected scan layout");
  const QByteArray secondScan = file.mid(scanEnds[0], scanEnds[1] - scanEnds[0]);
  QByteArray bomb = file.left(scanEnds[1]);
  bomb.reserve(bomb.size() + secondScan.size() * repeats + 2);
  for (int i = 0; i < repeats; ++i) bomb += secondScan;
  bomb += file.mid(scanEnds[1]);  // EOI
  return bomb;
}

}  // namespace bombs
