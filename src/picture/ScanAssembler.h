#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

// Band of one frame as a scanner announces it: a whole picture (gray or pixel-interleaved
// colour) or one channel of a three-pass colour picture.
enum class TScanFrameFormat { Gray, RGB, Red, Green, Blue };

// Parameters of one frame. Lines is -1 for a hand scanner, whose length is known only at the
// end of the data. Samples of depth 16 are in host byte order; depth 1 gray means 1 = black,
// depth 1 colour packs each channel of 8 pixels in one byte (red, green, blue bytes in turn).
struct TScanFrame {
  TScanFrameFormat Format = TScanFrameFormat::Gray;
  bool LastFrame = true;
  int BytesPerLine = 0;
  int PixelsPerLine = 0;
  int Lines = 0;
  int Depth = 8;
};

// Builds one scanned picture from the frames' raw bytes, line by line as they arrive, so the
// raw data is never held whole: gray depth 1 becomes a two-colour picture (index 0 white,
// 1 black), gray depth 8 and 16 an 8-bit grayscale picture, colour an RGB888 picture; 16-bit
// samples keep their high byte. Every declared size is checked against the picture budget
// before anything is allocated for it, and hand-scanner data stops at that budget.
class TScanAssembler {
 public:
  // Validates the frame against the picture budget and the frames before it (EInvalidGraphic).
  void BeginFrame(const TScanFrame& frame);
  // Takes the next bytes of the current frame; bytes past the announced lines are ignored.
  void Feed(const uint8_t* data, size_t length);
  // Ends the current frame at the end of its data: a frame with fewer lines than announced, or
  // a hand-scanner frame without a line, raises EAppError.
  void EndFrame();
  // True once the frames make a whole picture (a gray or colour frame, or all three channels).
  bool Complete() const { return FComplete; }
  // The finished picture, top line first. Only valid when Complete().
  QImage TakePicture();

  int64_t FrameBytes() const { return FFrameBytes; }
  // Bytes the current frame announced, -1 while unknown (hand scanner).
  int64_t ExpectedFrameBytes() const;
  int FrameIndex() const { return FFrameIndex; }
  int FramesExpected() const { return FThreePass ? 3 : 1; }

 private:
  void ConvertLine(const uint8_t* line);
  void GrowPicture();
  int64_t MaxLines() const;

  TScanFrame FFrame;
  bool FInFrame = false;
  bool FComplete = false;
  bool FThreePass = false;
  int FFrameIndex = -1;
  unsigned FChannelsSeen = 0;  // bit per colour channel of a three-pass picture
  int FPictureLines = -1;      // lines of the first frame once known
  int FLine = 0;               // lines done in the current frame
  int64_t FFrameBytes = 0;
  std::vector<uint8_t> FPending;  // a partly received line
  size_t FPendingFill = 0;
  QImage FPicture;
};
