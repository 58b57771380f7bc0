#pragma once
// A scored sequence in the change-detection benchmark's layout:
//   DIR/input/in000001.jpg or .png, in000002..., numbered from 1 without gaps
//   DIR/groundtruth/gt000001.png ..., one per input picture that is counted
//   DIR/temporalROI.txt  two numbers: the first and last counted frame
//   DIR/ROI.bmp          optional; 0 = pixel not counted, anything else counts
// Frame numbers are the pictures' numbers, from 1; the workbench's 0-based
// frame k is picture k + 1.
//
// Every problem with the files is a BadInput whose message names the file
// and says what is wrong with it: missing, not a regular file (never opened,
// so a named pipe cannot block), permission denied, a gap in the pictures,
// pictures of both types, a link to nothing, a picture whose header claims
// more than can be decoded.

#include <opencv2/core.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace scenescore {

class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TruthLabels;

class Sequence {
 public:
  // How the first input picture gives the frames' size: decoded, or, for a
  // run that decodes no input picture at all (only other methods' masks
  // scored), read from its header where the header can be parsed.
  enum class FirstPicture { decoded, headerOnly };

  // Checks the layout: the folders, the first input picture (read for its
  // size), temporalROI.txt (at most a few KB of it) and its range against
  // the number of pictures, and ROI.bmp when it is there (a link to nothing
  // is refused). Throws BadInput.
  explicit Sequence(const std::string& dir, FirstPicture first = FirstPicture::decoded);

  int frameCount() const { return frameCount_; }
  int firstCounted() const { return firstCounted_; }
  int lastCounted() const { return lastCounted_; }
  bool counted(int number) const { return firstCounted_ <= number && number <= lastCounted_; }
  cv::Size frameSize() const { return frameSize_; }
  // Empty when there is no ROI.bmp; else 255 where counted, 0 elsewhere.
  const cv::Mat& roi() const { return roi_; }

  std::string framePath(int number) const;
  std::string truthPath(int number) const;

  // Picture `number` as 8-bit BGR, of the first picture's size. Throws.
  cv::Mat readFrame(int number) const;
  // Truth `number`: 8-bit, one channel, of the first picture's size, with
  // valid values only. Throws.
  cv::Mat readTruth(int number) const;
  // readTruth, with `labels` assigned from it and roi() in the same pass
  // that checks its values (TruthLabels::assignChecked). Throws as it.
  cv::Mat readTruthLabels(int number, TruthLabels& labels) const;

 private:
  cv::Mat readTruthPicture(const std::string& path) const;

  std::string dir_;
  std::string frameExtension_;  // ".jpg" or ".png"
  int frameCount_ = 0;
  int firstCounted_ = 0;
  int lastCounted_ = 0;
  cv::Size frameSize_;
  cv::Mat roi_;
  // The memory the process could have when the sequence was opened, for
  // the check of every picture's header.
  std::uint64_t memory_ = 0;
};

}  // namespace scenescore
