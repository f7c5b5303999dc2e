// Labelled values of the listing window, its open device and its clearing
// through libbedrock.
#include "toolbox/listwin.h"

#include <gtest/gtest.h>

#include "bedrock/listui.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ListWin, LabelledValuesOneLineEach) {
    // The kept lines are shared by the whole process, so lines from earlier tests must go before
    // the exact comparison below.
    base_ListWin_Clear();
    const double work[3] = {1, -0.0, 2.5e-12}, absolute[3] = {1.0 / 3.0, 4, 5};
    // The token prefix goes but the label's two trailing blanks stay; with the separating blank,
    // three stand before the 0.
    base_ListWin_OutputReal("##42Normal  ", -0.0);
    base_ListWin_OutputReal("Tolerance", 1e-10);
    base_ListWin_OutputInteger("Count =", -7);
    base_ListWin_OutputString("Name", nullptr);
    base_ListWin_OutputPoint("##179Point", work, absolute);
    base_ListWin_OutputSep(0);
    EXPECT_EQ(base_ListWin_AskLines(),
              (Lines{"Normal   0", "Tolerance 1e-10", "Count = -7", "Name ",
                     "Point WCS (1, 0, 2.5e-12) Absolute (0.3333333333, 4, 5)", BASE_LISTWIN_SEPARATOR}));
}

TEST(ListWin, DeviceNestsAndListUIClearEmptiesIt) {
    EXPECT_FALSE(base_ListWin_IsOpen());
    BASE_LISTWIN_open_device();
    BASE_LISTWIN_open_device();
    BASE_LISTWIN_close_device();
    EXPECT_TRUE(base_ListWin_IsOpen());
    BASE_LISTWIN_close_device();
    BASE_LISTWIN_close_device();  // one too many changes nothing
    EXPECT_FALSE(base_ListWin_IsOpen());
    // A single open must be enough after the surplus close; a depth of -1 would only rise to 0
    // here.
    BASE_LISTWIN_open_device();
    EXPECT_TRUE(base_ListWin_IsOpen());
    BASE_LISTWIN_close_device();

    base_ListWin_OutputLine("some line");
    // Reaches the window through the clear function that listing.cpp hands to libbedrock when it
    // loads.
    listUIclear();
    EXPECT_TRUE(base_ListWin_AskLines().empty());
}

}  // namespace
