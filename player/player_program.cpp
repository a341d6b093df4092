#include "player/player_program.h"

#include <string>

namespace player {
namespace {

constexpr std::uint16_t kPath = 0;  // string variable: the path typed at the prompt
constexpr std::uint16_t kKeys = 1;  // string variable: the keys read in one pass

using namespace rt::code;

// Comparison operators of the numeric evaluator.
constexpr std::uint8_t kEqual = rt::numeric_item::equal;
constexpr std::uint8_t kLess = rt::numeric_item::less;
constexpr std::uint8_t kNotLess = rt::numeric_item::greater_equal;

// A byte that is no group byte (and not END), to run on into the image trailer.
constexpr std::uint8_t kNoGroup = 18;
static_assert(kNoGroup > last_group && kNoGroup != rt::marker::end);

bc::Str upper(std::uint16_t var) { return bc::Str::call(fn_UCASE, {bc::Str::var(var).encode()}); }

// Upper case of the variable equals the command; the IF jumps when it does not.
void key_test(bc::Program& p, std::uint16_t var, std::string_view command, const std::string& else_label) {
    p.if_not(bc::compare(upper(var), bc::Str::lit(command), rt::string_item::equal), else_label);
}

// MP3 function compared with a signed 32-bit literal.
bc::Num mp3_test(rt::Opcode function, std::int32_t value, std::uint8_t op) {
    return bc::Num::call(function).then(bc::Num::i32(value)).op(op);
}

void text(bc::Program& p, std::string_view s) { p.print(bc::Str::lit(s)); }

void text_line(bc::Program& p, std::string_view s) {
    text(p, s);
    p.line_end();
}

// The maker's name in its two colours and the product line, as in both banners.
void product_name(bc::Program& p) {
    p.color(12, 0);
    text(p, "Tolva");
    p.color(11, 0);
    text(p, "ner");
    p.color(10, 0);
    text(p, " MP3 Player 1.12 DOS");
    p.color(15, 0);
    text(p, ".");
    p.line_end();
}

void goodbye(bc::Program& p) {
    p.line_end();
    p.color(14, 0);
    text(p, "Thank you for using ");
    product_name(p);
    p.color(7, 0);
    p.statement(stmt_MP3STOP);
    p.color(7, 0);
    p.end();
}

void playing_line(bc::Program& p) {
    p.color(15, 0);
    text_line(p, "Playing (Press H for help)...");
    p.color(7, 0);
}

}  // namespace

bc::Program player_program(std::string_view web_address) {
    bc::Program p;

    p.color(14, 0);
    text(p, "Welcome to ");
    product_name(p);
    p.color(13, 0);
    text(p, "Type HELP <ENTER> at any prompt");
    p.color(15, 0);
    text(p, ".");
    p.line_end();
    p.color(13, 0);
    text(p, "Visit us at " + std::string(web_address));
    p.color(15, 0);
    text(p, ".");
    p.line_end();
    p.color(7, 0);
    p.line_end();

    p.label("PROMPT");
    p.color(7, 0);
    p.color(15, 0);
    text(p, "<filename>: ");
    p.color(7, 0);
    p.input(bc::Ref::string(kPath).declared(bc::Dim::string(kPath)));
    key_test(p, kPath, "HELP", "QUIT_TEST");
    p.color(13, 0);
    text_line(p, "Type the path and name of the MP3 you wish to play or HELP/QUIT.");
    text_line(p, "EXAMPLE: C:\\MP3\\QUEENB~1.MP3");
    p.line_end();
    text_line(p, "NOTE: Do not use long file names.");
    p.line_end();
    text_line(p, "NOTE: Include the .MP3 extention.");
    p.line_end();
    text_line(p, "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters.");
    p.color(7, 0);
    p.go_to("PROMPT");

    p.label("QUIT_TEST");
    key_test(p, kPath, "QUIT", "START_PLAY");
    goodbye(p);

    p.label("START_PLAY");
    p.statement(stmt_MP3PLAY).raw(bc::Str::var(kPath).encode()).raw(bc::Num::i32(1).encode());
    p.if_not(mp3_test(fn_MP3POLL, 0, kLess), "PLAYING");
    text(p, "");
    p.color(8, 0);
    text_line(p, "Invalid MP3 file.");
    p.color(7, 0);
    p.statement(stmt_MP3STOP);
    p.color(7, 0);
    p.go_to("PROMPT");

    p.label("PLAYING");
    p.line_end();
    playing_line(p);

    p.label("LOOP");
    p.if_not(mp3_test(fn_MP3POLL, 0, kNotLess), "AFTER_LOOP");
    p.dim(bc::Dim::string(kKeys));
    p.let(kKeys, bc::Str::call(fn_INKEY));

    key_test(p, kKeys, "H", "KEY_E");
    p.color(13, 0);
    text_line(p, "H          - display help");
    text_line(p, "E          - eject current MP3 and load another");
    text_line(p, "Q          - exit program");
    text_line(p, "R          - rewind MP3");
    text_line(p, "S          - display status");
    p.line_end();
    text_line(p, "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters.");
    playing_line(p);

    p.label("KEY_E");
    key_test(p, kKeys, "E", "KEY_S");
    p.color(8, 0);
    text_line(p, "Ejected.");
    p.color(7, 0);
    p.statement(stmt_MP3STOP);
    p.line_end();
    p.go_to("PROMPT");

    p.label("KEY_S");
    key_test(p, kKeys, "S", "KEY_R");
    p.color(8, 0);
    p.print(bc::Str::lit("Song name   - ") + upper(kPath));
    p.line_end();
    text(p, "Sample Rate - ");
    p.print_number(bc::Num::call(fn_MP3SAMPLERATE));
    p.line_end();
    text(p, "Bit Rate    - ");
    p.print_number(bc::Num::call(fn_MP3BITRATE));
    p.line_end();
    text(p, "Mode        - ");
    // Each test skips exactly the PRINT and line end that follow it.
    p.if_not(mp3_test(fn_MP3STEREO, 0, kEqual), "NOT_MONO");
    text_line(p, "MONO");
    p.label("NOT_MONO");
    p.if_not(mp3_test(fn_MP3STEREO, 1, kEqual), "NOT_STEREO");
    text_line(p, "STEREO");
    p.label("NOT_STEREO");
    playing_line(p);

    p.label("KEY_R");
    key_test(p, kKeys, "R", "KEY_Q");
    p.color(8, 0);
    text_line(p, "Rewound.");
    playing_line(p);
    p.statement(stmt_MP3REWIND);

    p.label("KEY_Q");
    key_test(p, kKeys, "Q", "LOOP_END");
    goodbye(p);

    p.label("LOOP_END");
    p.go_to("LOOP");

    // Reached when a poll in the loop finds nothing playing: the statement loop runs
    // on into the image trailer, which prints nothing.
    p.label("AFTER_LOOP");
    p.byte(kNoGroup);
    return p;
}

bc::Bytes player_code(std::string_view web_address) { return player_program(web_address).finish(); }

}  // namespace player
