/*
 * Decodes one compressed JPEG picture at a time into a BGR cv::Mat through libavcodec and
 * libswscale. makeMjpegDecoder allocates the codec context, packet and picture and hands them to
 * the decoder object, which frees them. Each decode reuses them and the cached converter, so an
 * object serves one call at a time, while separate objects share none of this state.
 */
#include "mjpeg_decoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace suite {
namespace {

class MjpegDecoder final : public FrameDecoder {
 public:
  MjpegDecoder(AVCodecContext* context, AVPacket* packet, AVFrame* picture)
      : context_(context), packet_(packet), picture_(picture) {}
  ~MjpegDecoder() override {
    sws_freeContext(convert_);
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }
  MjpegDecoder(const MjpegDecoder&) = delete;
  MjpegDecoder& operator=(const MjpegDecoder&) = delete;

  bool decode(const std::vector<unsigned char>& data, cv::Mat& frame) override {
    // Empty data is refused here, since a packet without data would tell the decoder that the
    // stream has ended.
    if (data.empty() || av_new_packet(packet_, static_cast<int>(data.size())) < 0) return false;
    std::copy(data.begin(), data.end(), packet_->data);
    const int sent = avcodec_send_packet(context_, packet_);
    // The decoder keeps its own reference to what it needs, so the packet is emptied for the next
    // call whether or not the send worked.
    av_packet_unref(packet_);
    if (sent < 0 || avcodec_receive_frame(context_, picture_) < 0) return false;
    const int width = picture_->width, height = picture_->height;
    // Reuses the converter while size and pixel format stay the same, and replaces it when they
    // change.
    convert_ = sws_getCachedContext(convert_, width, height, static_cast<AVPixelFormat>(picture_->format), width,
                                    height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (convert_ == nullptr || width <= 0 || height <= 0) {
      av_frame_unref(picture_);
      return false;
    }
    frame.create(height, width, CV_8UC3);
    uint8_t* planes[4] = {frame.data, nullptr, nullptr, nullptr};
    int steps[4] = {static_cast<int>(frame.step), 0, 0, 0};
    sws_scale(convert_, picture_->data, picture_->linesize, 0, height, planes, steps);
    av_frame_unref(picture_);
    return true;
  }

 private:
  AVCodecContext* context_;
  AVPacket* packet_;
  AVFrame* picture_;
  SwsContext* convert_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameDecoder> makeMjpegDecoder() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVPacket* packet = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  // One thread each: the frames are decoded side by side instead.
  if (context != nullptr) context->thread_count = 1;
  if (context == nullptr || packet == nullptr || picture == nullptr || avcodec_open2(context, codec, nullptr) < 0) {
    // These functions accept null, so this also cleans up after a partial allocation.
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return nullptr;
  }
  return std::make_unique<MjpegDecoder>(context, packet, picture);
}

}  // namespace suite
