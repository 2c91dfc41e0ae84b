// libxlsxwriter, opened on the first workbook written.
#include "base/LazyLibrary.h"

#include <xlsxwriter.h>

namespace {
// One instance serves all the wrappers below; being a local static, it is built when the first of
// them is called.
KorvaneFunctions::LazyLibrary& xlsxWriterLibrary() {
    static KorvaneFunctions::LazyLibrary xlsxwriter(QV_SONAME_XLSXWRITER);
    return xlsxwriter;
}
}  // namespace

lxw_workbook* workbook_new(const char* filename) {
    QV_LAZY_REAL(xlsxWriterLibrary(), workbook_new);
    return real(filename);
}

// The sheet belongs to the workbook and is released with it. A null name lets the library choose
// one, such as Sheet1.
lxw_worksheet* workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname) {
    QV_LAZY_REAL(xlsxWriterLibrary(), workbook_add_worksheet);
    return real(workbook, sheetname);
}

// The format also belongs to the workbook, so it must not be freed alone or used with another
// workbook.
lxw_format* workbook_add_format(lxw_workbook* workbook) {
    QV_LAZY_REAL(xlsxWriterLibrary(), workbook_add_format);
    return real(workbook);
}

lxw_error workbook_add_vba_project(lxw_workbook* workbook, const char* filename) {
    QV_LAZY_REAL(xlsxWriterLibrary(), workbook_add_vba_project);
    return real(workbook, filename);
}

// The file is put together and written here, so its error code is the one that tells whether the
// save worked. The workbook is freed as well, even on an error: no sheet or format pointer may be
// used afterwards.
lxw_error workbook_close(lxw_workbook* workbook) {
    QV_LAZY_REAL(xlsxWriterLibrary(), workbook_close);
    return real(workbook);
}

// For a workbook given up without workbook_close; calling it after a close would free the same
// memory twice.
void lxw_workbook_free(lxw_workbook* workbook) {
    QV_LAZY_REAL(xlsxWriterLibrary(), lxw_workbook_free);
    real(workbook);
}

// Returns a constant text that callers must not free.
char* lxw_strerror(lxw_error error_num) {
    QV_LAZY_REAL(xlsxWriterLibrary(), lxw_strerror);
    return real(error_num);
}

// Rows and columns count from 0 in this and the other cell calls: row 0, column 0 is A1.
lxw_error worksheet_write_number(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_write_number);
    return real(worksheet, row, col, number, format);
}

lxw_error worksheet_write_string(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, const char* string,
                                 lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_write_string);
    return real(worksheet, row, col, string, format);
}

// The cell holds a plain serial number, so without a date format it shows as a number.
lxw_error worksheet_write_datetime(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime,
                                   lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_write_datetime);
    return real(worksheet, row, col, datetime, format);
}

// A blank cell exists to carry its format; with a null format the library writes nothing.
lxw_error worksheet_write_blank(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_write_blank);
    return real(worksheet, row, col, format);
}

// The library does not calculate formulas: result is the value stored beside the formula, shown by
// readers that do not recalculate.
lxw_error worksheet_write_formula_num(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, const char* formula,
                                      lxw_format* format, double result) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_write_formula_num);
    return real(worksheet, row, col, formula, format, result);
}

lxw_error worksheet_set_row(lxw_worksheet* worksheet, lxw_row_t row, double height, lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_set_row);
    return real(worksheet, row, height, format);
}

// Both ends are included, so 0 and 2 set columns A to C. The width is in characters, not pixels.
lxw_error worksheet_set_column(lxw_worksheet* worksheet, lxw_col_t first_col, lxw_col_t last_col, double width,
                               lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_set_column);
    return real(worksheet, first_col, last_col, width, format);
}

// Adds the filter buttons to the range's first row; it hides no rows by itself.
lxw_error worksheet_autofilter(lxw_worksheet* worksheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row,
                               lxw_col_t last_col) {
    QV_LAZY_REAL(xlsxWriterLibrary(), worksheet_autofilter);
    return real(worksheet, first_row, first_col, last_row, last_col);
}

// Cells keep a pointer to their format, and its properties are read when the workbook is closed,
// so a late change also reaches cells already written with it.
void format_set_bold(lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), format_set_bold);
    real(format);
}

void format_set_num_format(lxw_format* format, const char* num_format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), format_set_num_format);
    real(format, num_format);
}

// Horizontal and vertical alignment are kept apart, so a call for each sets both.
void format_set_align(lxw_format* format, uint8_t alignment) {
    QV_LAZY_REAL(xlsxWriterLibrary(), format_set_align);
    real(format, alignment);
}

void format_set_text_wrap(lxw_format* format) {
    QV_LAZY_REAL(xlsxWriterLibrary(), format_set_text_wrap);
    real(format);
}

// Sets the same style on all four sides.
void format_set_border(lxw_format* format, uint8_t style) {
    QV_LAZY_REAL(xlsxWriterLibrary(), format_set_border);
    real(format, style);
}
