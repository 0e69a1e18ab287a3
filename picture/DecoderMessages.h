#pragma once
// What picture decoders print about a file. Qt's image readers, and libpng, libjpeg and
// libtiff under them, say what they find wrong as Qt messages ("libpng error: Read Error",
// "Corrupt JPEG data: premature end of data segment"), which reach standard error beside
// the program's own message about the same file. The loader's error already says what
// went wrong in the operator's words, so a program keeps them out by making one
// QuietDecoders in main(), before any thread loads a picture.

#include <QtGlobal>

namespace vistrel {

// While it lives, Qt messages sent on a thread that is inside LoadPicture (marked by a
// DecodingOnThisThread) are dropped; every other message goes on to the handler that was
// installed before, which is put back at the end.
class QuietDecoders {
public:
    QuietDecoders();
    ~QuietDecoders();
    QuietDecoders(const QuietDecoders&) = delete;
    QuietDecoders& operator=(const QuietDecoders&) = delete;
};

// Marks the calling thread as decoding a picture while it lives. Nests.
class DecodingOnThisThread {
public:
    DecodingOnThisThread();
    ~DecodingOnThisThread();
    DecodingOnThisThread(const DecodingOnThisThread&) = delete;
    DecodingOnThisThread& operator=(const DecodingOnThisThread&) = delete;
};

}  // namespace vistrel
