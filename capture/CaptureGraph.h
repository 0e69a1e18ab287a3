#pragma once
// The capture pipeline of one camera:
//
//   device source ("VideoCapture") -> leaky queue -> caps filter ("VideoFormat")
//   -> JPEG decoder when the format is JPEG -> videoconvert -> appsink ("SampleGrabber")
//
// The appsink takes the raw frames as they come (videoconvert passes them through), and
// the streaming thread converts each into a frame bitmap right there (FrameHandOver);
// the GUI thread takes the newest from there without waiting. The camera counts as running exactly while the pipeline
// handle is set: a build sets it as its last step and only ReleaseCaptureGraph clears it.

#include <gst/gst.h>

#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

#include "FrameHandOver.h"
#include "GstRef.h"
#include "untUSBCamera.h"

namespace vistrel {

struct CaptureGraph {
    GstObjectPtr<GstDevice> Device;     // the chosen device
    GstObjectPtr<GstElement> Sink;      // the appsink
    std::unique_ptr<FrameHandOver> Frames;  // the frames the appsink received, as bitmaps
    GstObjectPtr<GstElement> Pipeline;  // set exactly while the camera counts as running
    bool Failed = false;                // the camera reported an error or ran out of frames
    QString FailureText;                // what it reported
    CameraFrame FrameAtFailure;         // the newest frame that had arrived when it failed

    bool Running() const { return Pipeline != nullptr; }

    CaptureGraph() = default;
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;
    ~CaptureGraph();
};

// Builds the pipeline for the device and format entries; true when it is complete and
// ready to run (it is not run). On false the graph holds nothing.
bool BuildCaptureGraph(CaptureGraph& graph, const TVideoDeviceEntry& device,
                       const TVideoFormatEntry& format);

// Chooses the caps structure of `deviceCaps` for a wanted size and subtype name: among
// the structures whose smallest width and height equal the wanted ones, whose subtype
// is the one NameToSubtype gives for the name (any subtype when the name is empty) and
// that the pipeline can show, the one with the highest bit rate (width x height x bits
// per pixel x highest frame rate); a tie keeps the first, a rate of 0 is never chosen.
// Returns the structure's index, or -1 when none qualifies.
int ChooseVideoFormat(const GstCaps* deviceCaps, int width, int height, std::string_view subtypeName);

// Picks the capture format for the device. False only when width or height is 0.
// On true, `applied` holds the caps of the chosen structure fixed to the wanted size and
// its highest frame rate, or stays empty when no structure qualifies (the device then
// keeps its own format).
bool ApplyVideoFormat(GstDevice* device, int width, int height, const QString& subtypeName,
                      GstCapsPtr& applied);

// Starts and stops the frames. Stopping (state NULL) keeps the pipeline handle.
void RunCaptureGraph(CaptureGraph& graph);
void StopCaptureGraph(CaptureGraph& graph);

// Drops the pipeline, the sink and the device (stopping the pipeline first, so that no
// streaming thread outlives it). The graph then counts as not running.
void ReleaseCaptureGraph(CaptureGraph& graph);

// Handles the messages waiting on the pipeline's bus, without waiting for any: an
// error or the end of the stream stops the pipeline and marks the graph failed.
// Before it stops, the frames already on their way to the sink are let in (until the
// end of the stream reaches it, at most kFailureDrainMs) and the newest is kept in
// FrameAtFailure. Returns true when the graph failed during this call.
bool HandleCaptureBus(CaptureGraph& graph);

inline constexpr int kFailureDrainMs = 1000;

// Takes the newest frame from the sink, when one arrived since the last call; after a
// failure, the frame kept at the failure (once). Empty when there is none. When none
// has arrived but one is being converted, it is waited for, at most
// kConversionWaitMs: about one conversion of a 3840x2160 frame, which is what showing
// the kept frame again would cost the GUI thread.
CameraFrame TakeNewestFrame(CaptureGraph& graph);

inline constexpr int kConversionWaitMs = 10;

// A frame bitmap that is no longer shown, for the running pipeline to convert a later
// frame into.
void GiveBackBitmap(CaptureGraph& graph, QImage bitmap);

}  // namespace vistrel
