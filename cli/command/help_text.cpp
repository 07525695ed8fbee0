// What --help prints for each command.
#include "command/arguments.h"

namespace glyphreel::cli {

// The arrays here are const, which at namespace scope would make them private to this source file;
// the extern declarations in the included header give them external linkage so other sources can
// link to them. The literals are raw: line breaks, indentation and quotes print just as typed, the
// text starts right after the opening parenthesis to avoid a blank first line, and a closing
// parenthesis directly followed by a double quote would end the literal early. Each command listed
// has its own Parse function in the header, and the list is kept in step by hand.
const char kMainHelp[] =
    R"(usage: glyphreel COMMAND [OPTIONS]

Turns Dwarf Fortress movies (.cmv, .ccmv) into pictures and videos, drawn by the Glyphreel
plug-in's own core.

commands:
  find MOVIE TEXT       the moments the text was on the screen, with their times
  info MOVIE            what the movie holds: kind, grid, frames, frame rate, duration
  play MOVIE            plays the movie in this terminal
  render MOVIE -o OUT   draws its frames into PNG files, raw frames or a video
  repair IN OUT         writes a movie of every whole frame of a cut-off or damaged recording
  text MOVIE            the screen's text of every frame, or of one, or of a span
  unwrap IN OUT         turns a zlib-wrapped movie into the plain movie inside it

"glyphreel COMMAND --help" tells more about each; "glyphreel --version" prints the version
and where the plug-in is.
)";

// There is no option list because ParseInfoArguments accepts none besides -h and --help, and
// exactly one positional word. The help request is answered before that word is counted, so
// "glyphreel info --help" works without a movie. An option added to info needs a branch in that
// parser's lambda, which now refuses every name, as well as a line here.
const char kInfoHelp[] =
    R"(usage: glyphreel info MOVIE

Prints what MOVIE holds: its kind (CMV and its version, or CCMV), its grid of cells, its frames,
its delay and frame rate, its duration, its sound count (CMV version 10001) and the memory a clip
of it holds. A movie the plug-in refuses is refused with the plug-in's own message.
)";

// Print this as data, never as a printf format: it holds "%05d" and "%%", which would be taken as
// conversions. The limits are typed by hand and must follow the header's constants: kMaxScale for
// 16, kMinQuality, kMaxQuality and kDefaultQuality for 1, 10 and 8, kMinWidth and kMaxWidth for 16
// and 7680. "{name}" likewise repeats kNamePlaceholder. The upper bounds of --threads, --skip and
// --fps aren't given here; a user meets them in the error message. The usage forms mirror the
// closing checks of ParseRenderArguments, which want -o, --framemd5 or --print-ffmpeg-args.
const char kRenderHelp[] =
    R"(usage: glyphreel render MOVIE [OPTIONS] -o OUT
       glyphreel render MOVIE|FOLDER... [OPTIONS] -o 'out/{name}.mp4'
       glyphreel render MOVIE [OPTIONS] --framemd5
       glyphreel render MOVIE [OPTIONS] --print-ffmpeg-args

Draws the movie's frames with the Glyphreel plug-in's core, built into this program, and
writes them out.

Several movies, or a folder (its .cmv and .ccmv files), render one after another into the
videos an output pattern names: {name} stands for each movie's file name without its
extension. A batch whose pattern has no {name}, or in which two movies would write one file, is
refused before anything is drawn. A movie that fails is reported and the others still render;
the batch ends with how many videos were written, skipped and failed, and why. Exit status 0
when every movie's video is there, 1 when any failed.

The look (the plug-in's own arguments):
  --dfdir DIR         the game folder, the one holding data/: data/init/init.txt names the
                      font (FULLFONT, in data/art/; a name may hold spaces) and
                      data/init/colors.txt gives the colours
  --tileset IMG       a 16x16 sheet of glyphs in code page 437 order (PNG or BMP; magenta or
                      transparent where the background shows) instead of the game's font;
                      no game folder needed
  --colors FILE       a palette file in the form of the game's colors.txt. Older releases of
                      the game have none; the game's default colours come with Glyphreel
                      as examples/glyphreel-colors.txt (installed in share/glyphreel/)

Which frames, and how:
  --frames A-B        frames A to B, counted from 0; also A- (to the end) and A; default all
  --from S, --to S    the span in seconds instead (e.g. --from 12.5 --to 60): from the frame
                      showing at S to the last one that starts before --to
  --skip N            keep one frame in N+1, each shown N+1 times as long
  --crop X,Y,W,H      keep W columns and H rows of cells from column X, row Y
  --scale N           enlarge N times (1 to 16) by repeating pixels

Output:
  -o frames/%05d.png  one PNG per frame, numbered with the frame's number (%d, %5d or %05d;
                      %% for a percent sign). A missing folder of a PNG pattern or a video
                      is made, and the summary names it
  -o -                raw BGRA frames on standard output, rows top first
  -o NAME.mp4         H.264 4:2:0, which browsers, phones and televisions play. 4:2:0 keeps
                      one colour for each 2x2 block of pixels, so the picture is enlarged twice
                      (unless --scale is even already) where that stays within 4096x2304:
                      every pixel of the movie becomes a 2x2 block and keeps its exact colour.
                      A larger picture is encoded at its own size
  -o NAME.webm        VP9 4:2:0, enlarged the same way
  -o NAME.mkv         H.264 with full-resolution colour (4:4:4) at the picture's own size
  -o NAME.gif         the game's colours exactly: in one pass where the pictures hold at
                      most 256 colours, else (or resized by --width) in two runs of ffmpeg
                      In every video, frames equal to the one before are encoded once and
                      shown the longer: the timing stays the movie's
  --framemd5          print the clip's properties and an MD5 of every frame instead
  --print-ffmpeg-args print the ffmpeg input options that describe -o - and stop

Videos:
  --fps N[/D]         the video's rate, e.g. 30 or 30000/1001: each frame shows the movie frame
                      current at its time (default: the movie's own; a GIF of a movie faster
                      than 50 fps gets 50, the fastest rate GIF players show)
  --quality N         1 (smallest file) to 10 (best); default 8
  --width W           resize the video to W pixels wide (16 to 7680), its height in
                      proportion: smaller by averaging pixels, larger by repeating them
  --max-size SIZE     keep the video (not a GIF) under SIZE, e.g. 10M, 500k (in 1024s): one
                      over it is encoded again at the bit rate that fits
  --exact             full-resolution colour (4:4:4) at the picture's own size, as MKV has by
                      default: exact at its size, but Safari, phones, televisions and browsers
                      on Windows do not play it

Running:
  --threads N         draw frames ahead on N threads (default: one per processor the command
                      may use, by its CPU affinity and its container's CPU quota)
  -y, --yes           replace an existing output (a terminal user is asked; elsewhere the
                      render stops before drawing anything)
  --skip-existing     leave out every movie whose video exists, a single one too (to go on
                      after an interruption); they count as skipped
  -q, --quiet         no progress line and no summary. The progress line (only where
                      standard error is a terminal) fits its width and counts down over the
                      whole render; a render into files ends with a line saying what it wrote:
                      its size, how long it plays and its frames
  --plugin PATH       draw through this plug-in module instead, loaded by the command's own
                      host as a script host loads it (to check a build of the plug-in; the
                      movie is then read twice, by the plug-in and for its repeated frames)
  --ffmpeg PROGRAM    encode videos with this ffmpeg program instead of the built-in
                      encoder and GIF writer (builds without them, and GIFs of more colours or
                      resized by --width, always use an ffmpeg program: by default ffmpeg on
                      PATH)

Examples:
  glyphreel render fort.cmv --dfdir ~/df -o fort.mp4
  glyphreel render ~/recordings --dfdir ~/df --skip-existing -o 'videos/{name}.mp4'
  glyphreel render fort.ccmv --tileset font.png --colors colors.txt --from 1 --to 4.5 -o fort.gif
  glyphreel render fort.cmv --dfdir ~/df -o - |
      ffmpeg $(glyphreel render fort.cmv --dfdir ~/df --print-ffmpeg-args) -c:v libx264rgb fort.mkv
)";

// The byte pairs follow from the zlib format, where the first two bytes, read as one big-endian
// number, must divide by 31: 0x789C is 30876 = 31 * 996, and 0x7801 is 30721 = 31 * 991. The
// second byte varies because it also records the compression level. The plug-in's message is
// quoted word for word so that a user can find it here, so it goes stale if that wording changes.
// ParseInOut reads the options, and kRepairHelp repeats the same two lines.
const char kUnwrapHelp[] =
    R"(usage: glyphreel unwrap IN OUT

Some tools save a movie wrapped whole in one zlib stream: such a file begins with a zlib header,
the bytes 0x78 0x9C at zlib's default level (which the plug-in refuses: "Glyphreel: CCMVs from
the Reelcutter are currently unsupported!"), 0x78 0x01, 0x78 0x5E or 0x78 0xDA at the others.
unwrap inflates IN into OUT, the plain movie inside it, which the plug-in reads. Anything else is
refused, and so is a result of 2 GiB or more (the plug-in reads no larger movie). OUT is written
as OUT.partial and takes its name only when complete; a failure leaves neither.

  -y, --yes           replace OUT if it exists (a terminal user is asked; elsewhere it is kept)
  -q, --quiet         print nothing when it worked
)";

// The words are parsed by the same ParseInOut as those of unwrap, so an option added there appears
// in both commands and needs a line in both texts. Both names are required: leaving out OUT is an
// error and never means repairing IN in place. For a recording that is both wrapped and cut off,
// the text promises no single step, since repair takes only the plain movie. The quoted plug-in
// messages end in dots because just their beginnings are given.
const char kRepairHelp[] =
    R"(usage: glyphreel repair IN OUT

A recording cut off by a crash or a full disk ends inside its last chunk of frames, and the
plug-in refuses it ("Glyphreel: the CMV movie is cut off: ..."), as it refuses a movie with a
damaged chunk ("Glyphreel: Couldn't decompress frames! ..."). repair writes OUT, a movie of every
whole frame that IN still holds: intact chunks are copied as they are, and the whole frames of a
damaged or cut-off chunk become a chunk of their own; what is left is a partial frame and
whatever the file lost. It prints how many frames it kept and each thing it dropped. A CCMV keeps
the whole frames that are there, and its header is made to count them. An intact movie is copied
unchanged. A zlib-wrapped movie is refused: "glyphreel unwrap" gives the plain movie inside,
which repair then takes.

  -y, --yes           replace OUT if it exists (a terminal user is asked; elsewhere it is kept)
  -q, --quiet         print nothing when it worked
)";

// The bar in the usage line stands for a check in ParseTextArguments: --frame excludes both --from
// and --to. The palette options exclude each other through ReadPaletteOption and are refused
// without --ansi. Times are printed and read in different forms: a printed 1:23.45 must be typed
// as --from 83.45, which ParseSeconds turns into 83450 ms, while the colon form is refused as not
// a whole number. Frame numbers have the same base in both directions, so a printed N can go
// straight back into --frame.
const char kTextHelp[] =
    R"(usage: glyphreel text MOVIE [--frame N | --from S --to S] [--ansi]

Prints the text of the movie's screen: each frame's rows, top first, each exactly as wide as the
movie's grid, in UTF-8. The game draws code page 437, and each glyph code reads as that
character: an empty cell as a space, the codes below 32 as the symbols the game shows there
(faces, card suits, arrows), 127 as a house and 255 as a no-break space. Every frame comes after a line
"frame N TIME" (TIME as 1:23.45); with --frame, that frame's rows come alone.

  --frame N           frame N alone, counted from 0
  --from S, --to S    the frames from the one showing at S seconds to the last one that starts
                      before --to (either may be left out)
  --ansi              colours each cell as the plug-in draws it, with 24-bit colour escapes
  --dfdir DIR         --ansi takes the game folder's colours (data/init/colors.txt)
  --colors FILE       or those of a palette file; by default the game's default colours

Examples:
  glyphreel text fort.cmv --frame 25
  glyphreel text fort.cmv --from 2 --to 2.5 --ansi --dfdir ~/df
)";

// The sample line agrees with itself: 1:23.45 is 83.45 seconds, and frame 8345 at that time means
// 100 frames a second. Keep the two in step when editing it. --first is the same as -m 1, and when
// both are given the later one counts; -m 0 is refused, so leaving both out is the way to get
// every hit. Exit status 1 means a search without a hit here, whereas in kRenderHelp it means a
// failed movie, so scripts can't treat the two commands alike.
const char kFindHelp[] =
    R"(usage: glyphreel find MOVIE TEXT [-i] [--first] [--json]

Finds the moments TEXT was on the screen. A hit is the text at one row and column over a run of
frames that show it there; each is printed as its time, its first and last frame, its row and
column (counted from 0, the top left) and the row's text:
  1:23.45  frames 8345-8400  row 2 col 10: <the row>
Hits come in the movie's order. TEXT is read as the characters of the game's screen (as
"glyphreel text" prints them); a space in it matches an empty cell too. Exit status 0 when the
text was found, 1 when not, 2 on an error.

  -i, --ignore-case   A to Z match a to z (other letters only themselves)
  --first             stop at the first hit
  -m, --max-count N   stop after N hits
  --json              one JSON object a line instead: frame, last_frame, time (seconds), row,
                      column and line

Examples:
  glyphreel find fort.cmv "Chapter II"
  glyphreel find fort.cmv "dwarf fortress" -i --first --json
)";

// The key list is plain text tied to nothing in this source, so a key or step that changes in the
// player has to be changed here by hand. --from takes seconds with up to three decimals, and there
// is no --to: ParsePlayArguments would report it as an unknown option. The bar between --dfdir and
// --colors is enforced by ReadPaletteOption, which text uses too, but here they need no further
// option beside them.
const char kPlayHelp[] =
    R"(usage: glyphreel play MOVIE [--from S] [--dfdir DIR | --colors FILE]

Plays the movie in this terminal at its own timing, in 24-bit colour (256 colours where the
terminal says it has no more: TERM names 256 colours and COLORTERM is not truecolor). A terminal
smaller than the movie shows its top left part. The last row tells the time and the keys:

  space, p            pause and go on
  left, right         5 seconds back or on (up and down: a minute)
  , and .             a frame back or on, paused
  + and -             twice or half as fast (1: the movie's own speed)
  0, Home             back to the start
  q, Escape           quit (so does Ctrl-C)

The terminal is given back as it was however the player ends.

  --from S            start at S seconds
  --dfdir DIR         the game folder's colours (data/init/colors.txt)
  --colors FILE       those of a palette file; by default the game's default colours
)";

}  // namespace glyphreel::cli
