// Report records drawn at random the way the field editor can leave them:
// digits fields of digits only, text of any code page 437 byte but NUL.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "report/record.h"

namespace rovat::test {

enum class RecordShape {
    random,  // each field empty, short, full or at its edge values
    all_zero,  // a cleared report
    full,  // every text full width, every amount and count all nines
};

ReportRecord random_record(std::mt19937& random, RecordShape shape = RecordShape::random);
// A week-ending date in year (two digits), as MMDDYY; the day valid for the month.
void put_week_ending(ReportRecord& record, std::mt19937& random, int year);

std::string record_image(const ReportRecord& record);

// count random reports r000, r001, ... in directory, the first cleared and
// the second full: week-ending dates in year and the next (two digits),
// some typed YYMMDD, and every seventh with no valid date at all.
std::vector<std::string> write_random_reports(const std::string& directory, std::mt19937& random, int count, int year);

}  // namespace rovat::test
