// The player program run in-process at its prompt: the banner, HELP and QUIT in any
// case, and the goodbye banner, with their texts exactly as the user reads them.
#include <gtest/gtest.h>

#include "player/player_program.h"
#include "tests/support/harness.h"

namespace {

const std::string kProduct = "Tolvaner MP3 Player 1.12 DOS.\r\n";
const std::string kBanner = "Welcome to " + kProduct + "Type HELP <ENTER> at any prompt.\r\nVisit us at " +
                            std::string(player::kWebAddress) + ".\r\n\r\n";
const std::string kPrompt = "<filename>: ";
const std::string kHelp =
    "Type the path and name of the MP3 you wish to play or HELP/QUIT.\r\n"
    "EXAMPLE: C:\\MP3\\QUEENB~1.MP3\r\n\r\n"
    "NOTE: Do not use long file names.\r\n\r\n"
    "NOTE: Include the .MP3 extention.\r\n\r\n"
    "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters.\r\n";
const std::string kGoodbye = "\r\nThank you for using " + kProduct;

struct Session {
    rt::ProgramEnd end;
    std::string output;
    std::uint8_t attribute;
};

Session run_with_input(const std::string& input) {
    testkit::Harness h;
    h.console.input = input;
    rt::ProgramEnd end = h.run(player::player_code());
    return {end, h.output(), h.console.attribute()};
}

TEST(PlayerSession, HelpAndQuitInAnyCase) {
    for (const char* help : {"HELP", "help", "hElP"}) {
        for (const char* quit : {"QUIT", "quit", "Quit"}) {
            Session r = run_with_input(std::string(help) + "\n" + quit + "\n");
            EXPECT_EQ(r.end.status, 0) << help << " " << quit;
            EXPECT_EQ(r.output, kBanner + kPrompt + kHelp + kPrompt + kGoodbye) << help << " " << quit;
            EXPECT_EQ(r.attribute, 7) << "the colour is set back to 7 before END";
        }
    }
}

}  // namespace
