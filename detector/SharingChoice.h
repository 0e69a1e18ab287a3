#pragma once
// Whether a detector call shares its rows with the helper threads.
//
// On an idle machine sharing is faster. When other work holds the cores (a camera's
// threads, the display server, a batch next door), a helper whose core is taken in the
// middle of its rows keeps the caller waiting for a scheduler time slice, and a call can
// take longer shared than alone. So each calling thread keeps the times of its last
// calls, shared and alone, per pixel (frames of any size compare), and:
// - shares while its shared calls take about as long as they did at their best, trying
//   a call alone only rarely (a program started on a busy machine has never seen its
//   best);
// - once they take much longer, tries a call alone more often, and goes on alone while
//   that is the quicker;
// - while alone, tries a shared call now and then; one that comes out quicker starts
//   sharing again, until the last calls tell otherwise.
// So an idle machine pays for one slower call in kTryAloneRarelyEvery. The best is
// forgotten slowly, so that work that costs more per pixel for good (a larger blur, the
// measurement of blemishes) soon counts as the usual again.

namespace vistrel {

class SharingChoice {
public:
    // Shared calls this much slower than at their best mean other work on the cores.
    static constexpr double kSlowdown = 1.5;
    // The best grows by this factor with every shared call, unless a quicker one comes.
    static constexpr double kBestDrift = 1.005;
    static constexpr int kKeptTimes = 3;              // the median of the last three calls of a kind
    static constexpr int kTryAloneRarelyEvery = 256;  // calls, while shared calls are as at best
    static constexpr int kTryAloneEvery = 16;         // calls, while shared calls are slow
    static constexpr int kTrySharedEvery = 32;        // calls, while alone

    // Whether the next call is to share.
    bool ShareNext();
    // How long the call took (the whole of it, waiting included), shared or alone, on a
    // frame of `pixels` pixels.
    void Record(bool shared, double seconds, double pixels);

private:
    struct Times {
        double seconds[kKeptTimes] = {};  // per pixel
        int count = 0;                    // up to kKeptTimes
        int next = 0;                     // where the next time goes
        void Add(double s);
        double Median() const;
    };

    // Whether the last shared calls came out no slower than the last calls alone; true
    // until enough shared calls are known, or while no call has gone alone.
    bool SharedIsQuicker() const;

    Times shared_, alone_;
    double bestShared_ = 0;  // about the lowest median of shared calls; 0: none yet
    int sinceTrial_ = 0;     // calls since the other kind was last tried
};

}  // namespace vistrel
