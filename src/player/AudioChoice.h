#pragma once

// The sound stream chosen for a player's file, by its place among the
// file's sound streams (-1 for the file's default), and the loads made
// again to take it. A pipeline takes the choice as its streams appear: one
// made after they have all appeared (while the file loads) is taken only by
// loading the file again, a few times at most should the pipeline not take
// it; one made after the file has loaded opens the file anew. On the
// player's thread only.
class AudioChoice {
public:
    int chosen() const { return mChosen; }
    // Chooses a stream; false when it is the one chosen already.
    bool choose(int stream);
    // The file opens afresh: no load made again for it yet.
    void opened() { mReloads = 0; }
    // A pipeline of that many sound streams, playing the one at `playing`,
    // plays another than the one chosen.
    bool missedBy(int streams, int playing) const;
    // A load that has ended so loads again, the choice taken from the
    // start: true a few times in a row at most.
    bool reloadFor(int streams, int playing);

private:
    int mChosen = -1;
    int mReloads = 0;
};
