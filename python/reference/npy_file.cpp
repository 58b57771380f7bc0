/*
 * Writes images and tables as .npy files: a text header giving element type and shape, then the
 * raw values. Both public functions check their input, collect pointers to the data without
 * joining it, and leave the file to writeArray. The pointed-to memory must therefore live until
 * writeArray returns.
 */
#include "npy_file.hpp"

#include <fstream>
#include <stdexcept>

namespace visionsuite_reference {
namespace {

void writeArray(const std::string& path, const std::string& descr, const std::vector<std::size_t>& shape,
                const std::vector<const char*>& blocks, std::size_t blockBytes) {
  std::string shapeText = "(";
  // Python needs the trailing comma in a one-element tuple: (5,) and not (5).
  for (std::size_t i = 0; i < shape.size(); ++i) shapeText += (i ? ", " : "") + std::to_string(shape[i]);
  shapeText += shape.size() == 1 ? ",)" : ")";
  std::string header = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shapeText + ", }";
  // Magic (6), version (2), length (2), header and newline: a multiple of 64.
  while ((10 + header.size() + 1) % 64 != 0) header += ' ';
  // A 3 x 4 table has 59 characters of header text; 58 spaces and the newline make 118, and with
  // the 10 bytes before it 128.
  header += '\n';
  std::ofstream out(path, std::ios::binary);
  // Low byte first, as the format requires.
  const unsigned char length[2] = {static_cast<unsigned char>(header.size() & 0xff),
                                   static_cast<unsigned char>(header.size() >> 8)};
  // The count is explicit because the version ends in a zero byte.
  out.write("\x93NUMPY\x01\x00", 8);
  out.write(reinterpret_cast<const char*>(length), 2);
  out << header;
  for (const char* block : blocks) out.write(block, static_cast<std::streamsize>(blockBytes));
  // A failed open ends here too, since writes to a failed stream do nothing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void writeImages(const std::string& path, const std::vector<cv::Mat>& images, bool single) {
  CV_Assert(!images.empty() && (!single || images.size() == 1));
  const cv::Mat& first = images.front();
  std::vector<std::size_t> shape;
  if (!single) shape.push_back(images.size());
  shape.push_back(first.rows);
  shape.push_back(first.cols);
  if (first.channels() > 1) shape.push_back(first.channels());
  std::vector<cv::Mat> compact;
  std::vector<const char*> blocks;
  for (const cv::Mat& image : images) {
    CV_Assert(image.size() == first.size() && image.type() == first.type());
    // Rows with gaps between them are cloned into one block; `compact` keeps the clones alive for
    // the pointers.
    compact.push_back(image.isContinuous() ? image : image.clone());
    blocks.push_back(reinterpret_cast<const char*>(compact.back().data));
  }
  const std::string descr = first.depth() == CV_8U ? "|u1" : "<f4";
  CV_Assert(first.depth() == CV_8U || first.depth() == CV_32F);
  writeArray(path, descr, shape, blocks, first.total() * first.elemSize());
}

void writeTable(const std::string& path, const std::vector<std::vector<double>>& rows, std::size_t columns) {
  std::vector<const char*> blocks;
  for (const std::vector<double>& row : rows) {
    CV_Assert(row.size() == columns);
    blocks.push_back(reinterpret_cast<const char*>(row.data()));
  }
  // No rows give shape (0, columns), still a valid array.
  writeArray(path, "<f8", {rows.size(), columns}, blocks, columns * sizeof(double));
}

}  // namespace visionsuite_reference
