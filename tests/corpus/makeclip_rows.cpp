// The bad-input corpus rows of makeclip.

#include "corpus_case.hpp"
#include "testkit/program_run.hpp"

namespace corpus {
namespace {

// 46342 x 46342 is 2147580964, just past the largest 32-bit int, 2147483647. In the bash rows the
// argument after the command text becomes $0 and the rest "$@", so exec replaces the shell with
// makeclip and the status is makeclip's own. The ignored XFSZ signal stays ignored across exec: a
// write beyond the limit of 100 blocks of 1024 bytes then fails with "File too large" instead of
// killing the process. makeclip is an ordinary argument there, so programPath must supply its full
// path. Refused arguments give two lines on standard error, a failed write one.
const CorpusCase kMakeclipRows[] = {
    // makeclip: a bad argument is named on standard error (status 2), a
    // write that fails names its file, leaves nothing and ends with status
    // 1; never a library's line, never an abort or a huge allocation.
    Row("MakeclipFramesNotANumber")
        .runs("makeclip", {"made.avi", "--frames", "abc"})
        .exits(2)
        .reports("makeclip: --frames \"abc\" is not a whole number from 1 to 1000000\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipSizeOverflowingAnInt")
        .runs("makeclip", {"made.avi", "--size", "46342x46342"})
        .exits(2)
        .reports("makeclip: --size 46342x46342: width and height must be from 2 to 8192\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipSizeHuge")
        .runs("makeclip", {"made.avi", "--size", "100000x100000"})
        .exits(2)
        .reports("makeclip: --size 100000x100000: width and height must be from 2 to 8192\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipObjectsHuge")
        .runs("makeclip", {"made.avi", "--objects", "2147483647"})
        .exits(2)
        .reports("makeclip: --objects \"2147483647\" is not a whole number from 0 to 100\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipPictureName")
        .runs("makeclip", {"made.png", "--frames", "3"})
        .exits(2)
        .reports("makeclip: cannot write made.png: a clip is written as .avi or .mkv\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipQuickTimeName")
        .runs("makeclip", {"made.mov", "--frames", "3"})
        .exits(2)
        .reports("makeclip: cannot write made.mov: a clip is written as .avi or .mkv\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipSequenceFolderNotEmpty")
        .runs("makeclip", {"--sequence", "vf-cascade", "--frames", "31"})
        .exits(2)
        .reports("makeclip: --sequence vf-cascade: the folder is not empty; give a new or empty folder\n"
                 "makeclip: run makeclip without arguments for its usage"),
    Row("MakeclipPastTheFileSizeLimit")
        .runs("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" \"$@\"", testkit::programPath("makeclip"),
                            "made.avi", "--frames", "40"})
        .exits(1)
        .reports("makeclip: could not write made.avi: File too large (at frame 1 of 40)"),
    Row("MakeclipSequencePastTheFileSizeLimit")
        .runs("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" \"$@\"", testkit::programPath("makeclip"),
                            "--sequence", "made-seq", "--frames", "31"})
        .exits(1)
        .reports("makeclip: could not write the sequence made-seq: cannot write made-seq/input/in000001.png: File too "
                 "large"),
    Row("MakeclipSmallClip")
        .runs("makeclip", {"made.mkv", "--frames", "3", "--size", "64x48", "--codec", "MJPG"})
        .exits(0)
        .prints("makeclip: wrote made.mkv: 3 frames of 64x48, MJPG, "),
};

// ValuesIn takes the whole array, so a row added to the table becomes a test without further
// registration. The table itself is built before main starts, including its calls of programPath,
// which therefore cannot depend on anything main sets up.
INSTANTIATE_TEST_SUITE_P(Makeclip, BadInputCorpus, ::testing::ValuesIn(kMakeclipRows), rowName);

}  // namespace
}  // namespace corpus
