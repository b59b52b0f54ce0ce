// Every help text of the program, in table order.
#include "forms/help_table.h"

namespace rovat {

namespace {
// Each text is checked at compile time to be whole lines of 35 characters.
template <int N>
constexpr HelpText lines_of(const char (&text)[N]) {
    static_assert((N - 1) % help_line_length == 0 && (N - 1) / help_line_length >= 1 &&
                  (N - 1) / help_line_length <= 8);
    return HelpText{static_cast<uint8_t>((N - 1) / help_line_length), text};
}

constexpr HelpText help_1 = lines_of(
    "Use left or right arrows to move   "
    "highlight to desired menu and press"
    "ENTER, or type in first letter of  "
    "menu.                              "
    "Use up or down arrows to move      "
    "highlight to desired function and  "
    "press ENTER or type in capitalized "
    "letter.                            ");
constexpr HelpText help_11 = lines_of("Type in Employee Name.             ");
constexpr HelpText help_12 = lines_of("Type in Location or Department.    ");
constexpr HelpText help_13 = lines_of(
    "Type in Week Ending Date.  MMDDYY  "
    "or YYMMDD.  Do not type slashes.   ");
constexpr HelpText help_14 = lines_of("Type in purpose of travel/expense. ");
constexpr HelpText help_15 = lines_of(
    "Type in Day of the Month for each  "
    "day included in the report.        ");
constexpr HelpText help_20 = lines_of("Type in from and to locations.     ");
constexpr HelpText help_30 = lines_of(
    "Type in allowable miles driven in  "
    "personal vehicle.                  ");
constexpr HelpText help_40 = lines_of(
    "Type in amount spent on Hotels,    "
    "Motels, and other Lodging.         ");
constexpr HelpText help_50 = lines_of(
    "Type in Breakfast expenses         "
    "including taxes and tips.          ");
constexpr HelpText help_51 = lines_of(
    "Type in Lunch expenses including   "
    "taxes and tips.                    ");
constexpr HelpText help_52 = lines_of(
    "Type in Dinner expenses including  "
    "taxes and tips.                    ");
constexpr HelpText help_53 = lines_of(
    "Type in Air Fare, Railroad, Bus,   "
    "etc. expenses.                     ");
constexpr HelpText help_54 = lines_of(
    "Type in Cab or Limo expenses       "
    "including tips.                    ");
constexpr HelpText help_55 = lines_of("Type in all Rental Car expenses.   ");
constexpr HelpText help_56 = lines_of("Type in Parking and Tolls.         ");
constexpr HelpText help_57 = lines_of(
    "Type in Gasoline, oil and any other"
    "rental car expenses.               ");
constexpr HelpText help_58 = lines_of(
    "Type in Telephone, Telegraph, and  "
    "any other communications expenses. ");
constexpr HelpText help_59 = lines_of(
    "Type in Business Conference Expense"
    "Type in explanation on page 3.     ");
constexpr HelpText help_60 = lines_of(
    "Type in Other expenses.  Use page  "
    "3 notes for explanation.           ");
constexpr HelpText help_63 = lines_of("Type in any cash advances.         ");
constexpr HelpText help_64 = lines_of(
    "Type in ticket amount for provided "
    "airline tickets.                   ");
constexpr HelpText help_65 = lines_of("Type in any other advances.        ");
constexpr HelpText help_66 = lines_of("Type in Date of Conference.        ");
constexpr HelpText help_67 = lines_of("Type in Place of Conference.       ");
constexpr HelpText help_68 = lines_of(
    "Type in Names and Companies of     "
    "persons included.  Use more than   "
    "one line if necessary.             ");
constexpr HelpText help_69 = lines_of(
    "Type in business purpose of con-   "
    "ference.   Use more than one line  "
    "if necessary.                      ");
constexpr HelpText help_70 = lines_of(
    "Type in amount spent for confer-   "
    "ences. This column must total up   "
    "to the amount in the conference    "
    "line on page 2.  Use separate      "
    "paper, if necessary, for details.  ");
constexpr HelpText help_71 = lines_of(
    "Type in explanation for other      "
    "expenses, or any other notes.      ");
constexpr HelpText help_88 = lines_of(
    "Type in mileage rate in dollars per"
    "mile, for example .655             ");
constexpr HelpText help_98 = lines_of(
    "Check printer for alignment, press "
    "ENTER when ready.                  ");
}  // namespace

const HelpEntry help_table[] = {
    {1, &help_1},   {11, &help_11}, {12, &help_12}, {13, &help_13},      {14, &help_14}, {15, &help_15}, {20, &help_20},
    {30, &help_30}, {40, &help_40}, {50, &help_50}, {51, &help_51},      {52, &help_52}, {53, &help_53}, {54, &help_54},
    {55, &help_55}, {56, &help_56}, {57, &help_57}, {58, &help_58},      {59, &help_59}, {60, &help_60}, {63, &help_63},
    {64, &help_64}, {65, &help_65}, {66, &help_66}, {67, &help_67},      {68, &help_68}, {69, &help_69}, {70, &help_70},
    {71, &help_71}, {88, &help_88}, {98, &help_98}, {help_end, nullptr},
};

}  // namespace rovat
