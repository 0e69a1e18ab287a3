#include "DecoderMessages.h"

#include <QtGlobal>
#include <atomic>

namespace vistrel {

namespace {

// Qt's message handler is a plain function, so what it needs lives where a plain function
// finds it: the handler to pass other messages on to, and each thread's decoding depth.
std::atomic<QtMessageHandler>& PassedOnTo() {
    static std::atomic<QtMessageHandler> handler{nullptr};
    return handler;
}

int& DecodingDepth() {
    static thread_local int depth = 0;
    return depth;
}

void DropDecoderMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (DecodingDepth() > 0 && type != QtFatalMsg) return;
    if (const QtMessageHandler next = PassedOnTo().load()) next(type, context, message);
}

}  // namespace

QuietDecoders::QuietDecoders() {
    PassedOnTo().store(qInstallMessageHandler(DropDecoderMessages));
}

QuietDecoders::~QuietDecoders() {
    // The handler stays known: a message on its way through DropDecoderMessages still
    // reaches it.
    qInstallMessageHandler(PassedOnTo().load());
}

DecodingOnThisThread::DecodingOnThisThread() {
    ++DecodingDepth();
}

DecodingOnThisThread::~DecodingOnThisThread() {
    --DecodingDepth();
}

}  // namespace vistrel
