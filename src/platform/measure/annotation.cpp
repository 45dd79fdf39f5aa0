// Sections:
//   drawing      points and lines of the straightened picture, drawn where the capture has them
//   the legend   the colours' meanings and the main figures, in the program's font, in a
//                strip below the capture
//   the copy     everything in turn
#include "platform/measure/annotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/measure/report_fields.h"

namespace measure {

namespace {

// The legend in annotated draws its keys in these constants but spells each colour's name as text,
// so a changed value needs its name in keys changed with it.
constexpr raster::Rgb grid_colour{255, 0, 255}, border_colour{0, 255, 0},
    circle_colour{0, 255, 255}, fields_colour{255, 255, 0}, seen_colour{255, 0, 0},
    text_colour{255, 255, 255};

// ---- drawing ----

// Where a point of the straightened picture lies in the capture.
struct ToCapture {
    const Placement& placement;
    Point operator()(double x, double y) const {
        // Without a straightening the two pictures share their coordinates, and the point passes
        // through unchanged.
        return placement.straightening ? placement.straightening->to_capture(x, y) : Point{x, y};
    }
};

void plot(Capture& picture, double x, double y, raster::Rgb colour) {
    // A plain cast rounds toward zero, so x = -0.4 would be drawn in column 0; floor gives -1,
    // which the test below drops. Callers may therefore pass points outside the picture.
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
        return;
    uint8_t* p = picture.rgb.data() + (static_cast<size_t>(py) * picture.width + px) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

// A line of the straightened picture from (x0, y0) to (x1, y1), every spacing pixels (1 for
// a solid line, 2 for a dotted one).
void line(Capture& picture, const ToCapture& to_capture, double x0, double y0, double x1, double y1,
          raster::Rgb colour, int spacing = 1) {
    // A step is about a pixel of the straightened picture, and the minimum of 1 avoids a division
    // by zero when both ends coincide. From (10, 5) to (20, 5) there are 10 steps and 11 points,
    // or 6 points with a spacing of 2.
    const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0)));
    for (int k = 0; k <= steps; k += spacing) {
        const double f = double(k) / steps;
        // Each point is mapped on its own, so a line that is straight here follows the capture's
        // turn or bow.
        const Point p = to_capture(x0 + f * (x1 - x0), y0 + f * (y1 - y0));
        plot(picture, p.x, p.y, colour);
    }
}

void frame(Capture& picture, const ToCapture& to_capture, double left, double top, double right,
           double bottom, raster::Rgb colour) {
    line(picture, to_capture, left, top, right, top, colour);
    line(picture, to_capture, left, bottom, right, bottom, colour);
    line(picture, to_capture, left, top, left, bottom, colour);
    line(picture, to_capture, right, top, right, bottom, colour);
}

// ---- the legend ----

std::string figure(double value, int decimals, bool sign = false) {
    const std::string text = report_fields::number(value, decimals);
    // Negative zero compares as >= 0, so the text is looked at as well, to keep a plus from going
    // before a minus.
    return (sign && value >= 0 && text[0] != '-' ? "+" : "") + text;
}

// One line of text at (x, y), each font pixel scale capture pixels; the width drawn.
int text(Capture& picture, const LegendFont& font, int x, int y, int scale,
         const std::string& words, raster::Rgb colour) {
    for (size_t i = 0; i < words.size(); ++i) {
        // The cast keeps bytes above 127 from turning negative where char is signed. A character
        // the font lacks is skipped but keeps its 8-pixel cell, since positions come from i and
        // the returned width from the length.
        const int code = static_cast<unsigned char>(words[i]) - font.first_char;
        if (code < 0 || code >= font.char_count)
            continue;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if ((font.glyphs[code][row] >> (7 - column)) & 1)
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            plot(picture, x + (8 * int(i) + column) * scale + dx,
                                 y + row * scale + dy, colour);
    }
    return static_cast<int>(words.size()) * 8 * scale;
}

} // namespace

std::vector<std::string> legend_lines(const Report& report) {
    // Five lines, or eight when the report has geometry. annotated sizes its strip from the count,
    // so a line added here needs no change there; it draws the colour keys itself.
    std::vector<std::string> lines;
    lines.push_back(report.mode + ", match " + figure(report.match, 2));
    if (report.has_geometry) {
        const Geometry& g = report.geometry;
        lines.push_back("rotation " + figure(g.rotation_degrees, 2, true) + " deg, skew " +
                        figure(g.parallelogram_degrees, 2, true) + " deg");
        lines.push_back("trapezoid " + figure(g.trapezoid_top_bottom_percent, 2, true) + " " +
                        figure(g.trapezoid_left_right_percent, 2, true) + " %");
        lines.push_back("bow T" + figure(g.bow_top_percent, 2, true) + " B" +
                        figure(g.bow_bottom_percent, 2, true) + " L" +
                        figure(g.bow_left_percent, 2, true) + " R" +
                        figure(g.bow_right_percent, 2, true) + " %");
    }
    lines.push_back("linearity " + figure(report.linearity_x_percent, 2) + " " +
                    figure(report.linearity_y_percent, 2) + " %");
    lines.push_back("aspect " + figure(report.aspect_error_percent, 2, true) + " %, scale " +
                    figure(report.scale_x, 3) + " " + figure(report.scale_y, 3));
    lines.push_back(report.resolved > 0
                        ? "resolved " + std::to_string(report.resolved) + " (" +
                              figure(report.resolved_capture_pixels, 1) + " px a cycle)"
                        : std::string("resolved nothing"));
    lines.push_back("delta E " + figure(report.max_delta_e, 1) + " at most");
    return lines;
}

Capture annotated(const Capture& capture, const Reference& reference, const Placement& placement,
                  const Report& report, const LegendFont& font) {
    Capture picture = capture;
    const ToCapture to_capture{placement};
    // Positions go through two maps: placement.x and placement.y take mode coordinates to the
    // straightened picture, and to_capture takes those to the capture. The offset is where mode
    // coordinate 0 falls; right and bottom are one past the last pixel.
    const double left = placement.x.offset, top = placement.y.offset;
    const double right = placement.x.to_capture(reference.width);
    const double bottom = placement.y.to_capture(reference.height);
    // The grid where the straight fit puts it, and a short red mark where each line was seen.
    for (const LinePosition& l : placement.lines_x) {
        line(picture, to_capture, l.fitted, top, l.fitted, bottom, grid_colour, 2);
        // Drawn after its grid line, so that it stays visible where the fit and the measurement
        // agree.
        line(picture, to_capture, l.measured, top + 2, l.measured, top + 8, seen_colour);
    }
    for (const LinePosition& l : placement.lines_y) {
        line(picture, to_capture, left, l.fitted, right, l.fitted, grid_colour, 2);
        line(picture, to_capture, left + 2, l.measured, left + 8, l.measured, seen_colour);
    }
    // The border where the frame puts it, or the straight fit's.
    if (placement.frame) {
        const Frame& f = *placement.frame;
        const double w = f.width(), h = f.height();
        // Each edge gets steps + 1 points, which puts neighbours less than half a unit apart even
        // on the longer edge. For 640 by 480 that is 2256 steps, about 0.28 apart across the
        // width.
        const int steps = static_cast<int>(2 * (w + h)) + 16;
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            // These points are plotted as they come, without to_capture, because screen_at already
            // gives them in the capture's coordinates.
            for (const Point p : {f.screen_at(t * w, 0), f.screen_at(t * w, h),
                                  f.screen_at(0, t * h), f.screen_at(w, t * h)})
                plot(picture, p.x, p.y, border_colour);
        }
    } else {
        frame(picture, to_capture, left, top, right - 1, bottom - 1, border_colour);
    }
    // Pixel c spans c to c + 1, so its middle is c + 0.5. With offset 10 and scale 2, a centre_x
    // of 159 lands at 10 + 2 * 159.5 = 329.
    const double cx = placement.x.to_capture(reference.centre_x + 0.5);
    const double cy = placement.y.to_capture(reference.centre_y + 0.5);
    const double rx = placement.x.scale * reference.radius_x;
    const double ry = placement.y.scale * reference.radius_y;
    // Keeps neighbouring points less than 0.8 of a pixel apart in the straightened picture; two
    // radii of 100 give 1616 steps, about 0.39 apart. The loop stops short of steps, where the
    // angle would repeat the first point.
    const int steps = static_cast<int>(8 * (rx + ry)) + 16;
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * std::numbers::pi * i / steps;
        const Point p = to_capture(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
        plot(picture, p.x, p.y, circle_colour);
    }
    // The box includes its right and bottom pixels, so the far edge is the start of the next pixel
    // less 1: a box from 10 to 19 at scale 2 and offset 0 is framed from 20 to 39.
    for (const GratingField& field : reference.gratings)
        frame(picture, to_capture, placement.x.to_capture(field.box.left),
              placement.y.to_capture(field.box.top),
              placement.x.to_capture(field.box.right + 1) - 1,
              placement.y.to_capture(field.box.bottom + 1) - 1, fields_colour);
    // One pixel further in than the gratings' frames: the same box from 10 to 19 gives 21 to 38.
    for (const PixelBox& area : reference.solid_areas)
        frame(picture, to_capture, placement.x.to_capture(area.left) + 1,
              placement.y.to_capture(area.top) + 1, placement.x.to_capture(area.right + 1) - 2,
              placement.y.to_capture(area.bottom + 1) - 2, fields_colour);

    // The legend in a black strip below the capture, in text a line of which is about a
    // thirtieth of the capture's height.
    if (font.glyphs == nullptr)
        return picture;
    // Whole numbers only, and at least 1. A height of 1080 gives 3, so a line takes 30 pixels, the
    // margin 12 and a column of 16 characters 384.
    const int scale = std::max(1, capture.height / 320);
    const int line_height = 10 * scale, margin = 4 * scale, column = 16 * 8 * scale;
    // Placed two to a row in this order. "yellow fields read" is longer than a column's 16
    // characters and fits only because nothing stands to its right, so a sixth key needs a wider
    // column. The loop's count of 5 and key_rows must follow the number of keys.
    const struct {
        const char* name;
        raster::Rgb colour;
        const char* marks;
    } keys[] = {{"green", border_colour, " border"},
                {"magenta", grid_colour, " grid"},
                {"red", seen_colour, " lines seen"},
                {"cyan", circle_colour, " circle"},
                {"yellow", fields_colour, " fields read"}};
    constexpr int key_rows = 3;
    const std::vector<std::string> lines = legend_lines(report);
    // Two margins, the key rows, one empty row and the figures: at scale 3 with eight lines, 24 +
    // 12 * 30 = 384 rows.
    const int strip = 2 * margin + (key_rows + 1 + static_cast<int>(lines.size())) * line_height;
    // Rows are stored from the top at an unchanged width, so growing the buffer leaves the
    // capture's pixels in place and the added zeros are the black strip.
    picture.rgb.resize(static_cast<size_t>(picture.width) * (picture.height + strip) * 3, 0);
    // Taken from the old height, so that the text starts inside the strip. The height must be
    // raised before any text is drawn, or plot would drop it.
    int y = picture.height + margin;
    picture.height += strip;
    for (int k = 0; k < 5; ++k) {
        const int x = margin + (k % 2) * column;
        const int row_y = y + (k / 2) * line_height;
        const int drawn = text(picture, font, x, row_y, scale, keys[k].name, keys[k].colour);
        text(picture, font, x + drawn, row_y, scale, keys[k].marks, text_colour);
    }
    y += (key_rows + 1) * line_height;
    for (const std::string& l : lines) {
        // Text wider than the picture is cut off at the right edge by plot, not wrapped.
        text(picture, font, margin, y, scale, l, text_colour);
        y += line_height;
    }
    return picture;
}

} // namespace measure
