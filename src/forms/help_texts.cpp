// Every help text of the program, in table order.
#include "forms/help.h"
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
    {help_menu, &help_1},
    {help_employee_name, &help_11},
    {help_location, &help_12},
    {help_week_ending_date, &help_13},
    {help_trip_purpose, &help_14},
    {help_day_of_month, &help_15},
    {help_itinerary, &help_20},
    {help_allowable_miles, &help_30},
    {help_hotel, &help_40},
    {help_breakfast, &help_50},
    {help_lunch, &help_51},
    {help_dinner, &help_52},
    {help_air_rail_bus, &help_53},
    {help_cab_limo, &help_54},
    {help_rental_car, &help_55},
    {help_parking_tolls, &help_56},
    {help_gasoline, &help_57},
    {help_telephone, &help_58},
    {help_business_conferences, &help_59},
    {help_other_expenses, &help_60},
    {help_advance_cash, &help_63},
    {help_advance_air_fare, &help_64},
    {help_advance_other, &help_65},
    {help_conference_date, &help_66},
    {help_conference_place, &help_67},
    {help_conference_names, &help_68},
    {help_conference_purpose, &help_69},
    {help_conference_amount, &help_70},
    {help_notes, &help_71},
    {help_rate, &help_88},
    {help_printer_alignment, &help_98},
    {help_end, nullptr},
};

}  // namespace rovat
