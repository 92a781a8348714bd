#include "ui/chalk/CoverageRecorder.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace kelvane::ui
{
namespace
{
enum Operation : juce::uint64 { rectangle = 1, path, image, glyph, layer };

// Pixels reach this far beyond a shape's outline: anti-aliasing, and the rounding of a repaint
// area into a window scaled below 1.
constexpr float antiAliasMargin = 2.0f;
// Paths larger than this both ways are covered cell by cell, not by their bounds.
constexpr float largePath = 48.0f;

bool isSane (juce::Rectangle<float> r) noexcept
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getRight())
           && std::isfinite (r.getBottom()) && std::abs (r.getX()) < 1.0e7f && std::abs (r.getY()) < 1.0e7f
           && r.getWidth() < 1.0e7f && r.getHeight() < 1.0e7f;
}

// The outline of a glyph at height 1, with the font's whole line above and below its baseline
// (so the glyphs of one line cover one band), per typeface and glyph: outlines cost a font
// lookup each, and the same few glyphs are drawn again and again.
juce::Rectangle<float> glyphBox (juce::Typeface& typeface, int glyphNumber)
{
    thread_local std::unordered_map<juce::uint64, juce::Rectangle<float>> boxes;
    const float ascent = typeface.getAscent(), descent = typeface.getDescent();
    juce::uint32 ascentBits;
    std::memcpy (&ascentBits, &ascent, sizeof (ascentBits));
    const auto k = ((juce::uint64) reinterpret_cast<std::uintptr_t> (&typeface) * 0x9E3779B97F4A7C15ull)
                   ^ ((juce::uint64) ascentBits << 24) ^ (juce::uint64) (juce::uint32) glyphNumber;
    if (const auto found = boxes.find (k); found != boxes.end())
        return found->second;

    juce::Path outline;
    typeface.getOutlineForGlyph (glyphNumber, outline);
    auto box = outline.getBounds();
    if (! box.isEmpty())
        box = box.getUnion ({ box.getX(), -ascent, box.getWidth(), ascent + descent });
    if (boxes.size() > 4096)
        boxes.clear();
    boxes.emplace (k, box);
    return box;
}

// Runs of cells (left to right) grouped into at most `most` neighbouring groups, each taken as
// its bounds, so that the groups hold the fewest cells (dynamic programming over the runs).
std::vector<juce::Rectangle<int>> fewestCellsIn (const std::vector<juce::Rectangle<int>>& runs, int most)
{
    const int n = (int) runs.size();
    auto areaOf = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };
    // best[k][j]: the least area of the first j runs in k groups; from[k][j]: where the last began.
    std::vector<std::vector<juce::int64>> best ((size_t) most + 1, std::vector<juce::int64> ((size_t) n + 1, -1));
    std::vector<std::vector<int>> from ((size_t) most + 1, std::vector<int> ((size_t) n + 1, 0));
    best[0][0] = 0;
    for (int k = 1; k <= most; ++k)
        for (int j = 1; j <= n; ++j)
        {
            juce::Rectangle<int> group;
            for (int i = j; i >= 1; --i)
            {
                group = i == j ? runs[(size_t) i - 1] : group.getUnion (runs[(size_t) i - 1]);
                const auto before = best[(size_t) k - 1][(size_t) i - 1];
                if (before < 0)
                    continue;
                const auto total = before + areaOf (group);
                if (best[(size_t) k][(size_t) j] < 0 || total < best[(size_t) k][(size_t) j])
                {
                    best[(size_t) k][(size_t) j] = total;
                    from[(size_t) k][(size_t) j] = i - 1;
                }
            }
        }
    std::vector<juce::Rectangle<int>> groups;
    for (int k = most, j = n; j > 0; --k)
    {
        const int i = from[(size_t) k][(size_t) j];
        juce::Rectangle<int> group = runs[(size_t) i];
        for (int r = i + 1; r < j; ++r)
            group = group.getUnion (runs[(size_t) r]);
        groups.insert (groups.begin(), group);
        j = i;
    }
    return groups;
}

// Marks every cell an edge table touches.
struct CellMarker
{
    std::vector<juce::uint8>& cells;
    int columns, rows;
    int y = 0;

    void mark (int x) noexcept
    {
        if (x >= 0 && x < columns && y >= 0 && y < rows)
            cells[(size_t) (y * columns + x)] = 1;
    }
    void setEdgeTableYPos (int newY) noexcept { y = newY; }
    void handleEdgeTablePixel (int x, int alpha) noexcept
    {
        if (alpha > 0)
            mark (x);
    }
    void handleEdgeTablePixelFull (int x) noexcept { mark (x); }
    void handleEdgeTableLine (int x, int width, int alpha) noexcept
    {
        if (alpha > 0)
            for (int i = 0; i < width; ++i)
                mark (x + i);
    }
    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        for (int i = 0; i < width; ++i)
            mark (x + i);
    }
};
} // namespace

CoverageRecorder::CoverageRecorder (juce::Rectangle<int> area, Keeps keeps)
    : limits (area), keepsArea (keeps == Keeps::lookAndArea)
{
    columns = (juce::jmax (0, limits.getWidth()) + cellSize - 1) / cellSize;
    rows = (juce::jmax (0, limits.getHeight()) + cellSize - 1) / cellSize;
    state.clip = limits.toFloat();
}

juce::uint8* CoverageRecorder::cellRow (int row)
{
    // Made at the first cover: most drawings recorded draw nothing.
    if (cells.empty())
        cells.assign ((size_t) (columns * rows), 0);
    anyCovered = true;
    return &cells[(size_t) (row * columns)];
}

juce::RectangleList<int> CoverageRecorder::area() const
{
    juce::RectangleList<int> result;
    if (! anyCovered)
        return result;
    // Each column of cells as the rows from its first to its last covered cell; neighbouring
    // columns joined while that adds little area: a line of text is one rectangle, a curve across
    // the board a staircase along its course.
    std::vector<juce::Rectangle<int>> runs;
    juce::Rectangle<int> run;
    int runCells = 0;
    auto flush = [&]
    {
        if (! run.isEmpty())
            runs.push_back (run);
        run = {};
        runCells = 0;
    };
    for (int x = 0; x < columns; ++x)
    {
        int top = rows, bottom = 0;
        for (int y = 0; y < rows; ++y)
            if (cells[(size_t) (y * columns + x)] != 0)
            {
                top = juce::jmin (top, y);
                bottom = y + 1;
            }
        if (bottom <= top)
        {
            flush();
            continue;
        }
        const juce::Rectangle<int> column (x, top, 1, bottom - top);
        const auto joined = run.isEmpty() ? column : run.getUnion (column);
        // A joined rectangle may hold a quarter more than its columns, and two cells of slack.
        if (! run.isEmpty() && joined.getWidth() * joined.getHeight() > (runCells + column.getHeight()) * 5 / 4 + 2)
        {
            flush();
            run = column;
        }
        else
            run = joined;
        runCells += column.getHeight();
    }
    flush();

    // A window paints every repaint under one clip made of all its rectangles, and each shape it
    // draws there visits every one: the staircase becomes a few steps, the grouping of
    // neighbouring runs with the least area in all.
    if (runs.size() > (size_t) maxRectangles)
        runs = fewestCellsIn (runs, maxRectangles);
    for (const auto& r : runs)
        result.addWithoutMerging ((r * cellSize + limits.getPosition()).getIntersection (limits));
    return result;
}

//==============================================================================
void CoverageRecorder::addWord (juce::uint64 word) noexcept
{
    // A multiply and a shift per word: a drawing's key tells changes apart, it guards nothing.
    key = (key ^ word) * 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
}

void CoverageRecorder::addFloat (float value) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    addWord (bits);
}

void CoverageRecorder::addTransformToKey (const juce::AffineTransform& t) noexcept
{
    for (float v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
        addFloat (v);
}

bool CoverageRecorder::fillShows()
{
    const auto& fill = state.fill;
    if (fill.isInvisible() || fill.getOpacity() <= 0.0f || state.opacity <= 0.0f || state.clip.isEmpty())
        return false;
    addFloat (fill.getOpacity() * state.opacity);
    if (fill.isColour())
        addWord (fill.colour.getARGB());
    else if (fill.isGradient())
    {
        const auto& gradient = *fill.gradient;
        addFloat (gradient.point1.x);
        addFloat (gradient.point1.y);
        addFloat (gradient.point2.x);
        addFloat (gradient.point2.y);
        addWord (gradient.isRadial ? 1u : 0u);
        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            addWord (gradient.getColour (i).getARGB());
            addFloat ((float) gradient.getColourPosition (i));
        }
        addTransformToKey (fill.transform);
    }
    else if (fill.isTiledImage())
    {
        addWord ((juce::uint64) reinterpret_cast<std::uintptr_t> (fill.image.getPixelData()));
        addTransformToKey (fill.transform);
    }
    return true;
}

bool CoverageRecorder::reaches (juce::Rectangle<float> area) const
{
    return ! isSane (area)
           || area.expanded (antiAliasMargin).intersects (state.clip.expanded (1.0f).getIntersection (limits.toFloat()));
}

void CoverageRecorder::cover (juce::Rectangle<float> area)
{
    if (! keepsArea)
        return;
    if (! isSane (area))
        area = limits.toFloat();
    const auto reach = area.expanded (antiAliasMargin).getIntersection (state.clip.expanded (1.0f));
    const auto pixels = reach.getSmallestIntegerContainer().getIntersection (limits);
    if (pixels.isEmpty())
        return;
    const int x0 = (pixels.getX() - limits.getX()) / cellSize, x1 = (pixels.getRight() - limits.getX() - 1) / cellSize;
    const int y0 = (pixels.getY() - limits.getY()) / cellSize, y1 = (pixels.getBottom() - limits.getY() - 1) / cellSize;
    for (int y = y0; y <= y1; ++y)
        std::memset (cellRow (y) + x0, 1, (size_t) (x1 - x0 + 1));
}

void CoverageRecorder::coverPath (const juce::Path& p, const juce::AffineTransform& toUnits)
{
    // The path on a grid of cells: each cell its shape reaches at all, and the cells around it
    // (anti-aliasing, and an outline too thin to register in a cell of its own).
    if (! keepsArea)
        return;
    const auto toCells = toUnits.translated ((float) -limits.getX(), (float) -limits.getY())
                             .scaled (1.0f / (float) cellSize);
    const auto clipInCells = (state.clip.expanded (1.0f) - limits.getPosition().toFloat())
                                 .transformedBy (juce::AffineTransform::scale (1.0f / (float) cellSize))
                                 .getSmallestIntegerContainer()
                                 .getIntersection ({ 0, 0, columns, rows });
    if (clipInCells.isEmpty())
        return;
    std::vector<juce::uint8> reached ((size_t) (columns * rows), 0);
    CellMarker marker { reached, columns, rows };
    juce::EdgeTable (clipInCells, p, toCells).iterate (marker);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (reached[(size_t) (y * columns + x)] != 0)
                for (int cy = juce::jmax (0, y - 1); cy <= juce::jmin (rows - 1, y + 1); ++cy)
                    for (int cx = juce::jmax (0, x - 1); cx <= juce::jmin (columns - 1, x + 1); ++cx)
                        if (clipInCells.contains (cx, cy))
                            cellRow (cy)[cx] = 1;
}

//==============================================================================
void CoverageRecorder::setOrigin (juce::Point<int> origin)
{
    state.transform = juce::AffineTransform::translation ((float) origin.x, (float) origin.y).followedBy (state.transform);
}

void CoverageRecorder::addTransform (const juce::AffineTransform& t)
{
    state.transform = t.followedBy (state.transform);
}

float CoverageRecorder::getPhysicalPixelScaleFactor()
{
    return state.transform.isOnlyTranslation() ? 1.0f : std::sqrt (std::abs (state.transform.getDeterminant()));
}

bool CoverageRecorder::clipToRectangle (const juce::Rectangle<int>& r)
{
    state.clip = state.clip.getIntersection (r.toFloat().transformedBy (state.transform));
    return ! state.clip.isEmpty();
}

bool CoverageRecorder::clipToRectangleList (const juce::RectangleList<int>& list)
{
    return clipToRectangle (list.getBounds());
}

void CoverageRecorder::clipToPath (const juce::Path& p, const juce::AffineTransform& t)
{
    state.clip = state.clip.getIntersection (p.getBoundsTransformed (t.followedBy (state.transform)));
}

void CoverageRecorder::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
{
    state.clip = state.clip.getIntersection (image.getBounds().toFloat().transformedBy (t.followedBy (state.transform)));
}

bool CoverageRecorder::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    return state.clip.intersects (r.toFloat().transformedBy (state.transform));
}

juce::Rectangle<int> CoverageRecorder::getClipBounds() const
{
    return state.clip.transformedBy (state.transform.inverted()).getSmallestIntegerContainer();
}

bool CoverageRecorder::isClipEmpty() const
{
    return state.clip.isEmpty();
}

void CoverageRecorder::saveState()
{
    saved.push_back (state);
}

void CoverageRecorder::restoreState()
{
    if (saved.empty())
        return;
    state = saved.back();
    saved.pop_back();
}

void CoverageRecorder::beginTransparencyLayer (float opacity)
{
    saveState();
    addWord (layer);
    addFloat (opacity);
    state.opacity *= opacity;
}

void CoverageRecorder::endTransparencyLayer()
{
    restoreState();
}

void CoverageRecorder::setFill (const juce::FillType& fill)
{
    state.fill = fill;
}

void CoverageRecorder::setOpacity (float opacity)
{
    state.fill.setOpacity (opacity);
}

void CoverageRecorder::setInterpolationQuality (juce::Graphics::ResamplingQuality quality)
{
    addWord (0x100u + (juce::uint64) quality);
}

void CoverageRecorder::fillRect (const juce::Rectangle<int>& r, bool)
{
    fillRect (r.toFloat());
}

void CoverageRecorder::fillRect (const juce::Rectangle<float>& r)
{
    const auto bounds = r.transformedBy (state.transform);
    if (! reaches (bounds) || ! fillShows())
        return;
    addWord (rectangle);
    for (float v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
        addFloat (v);
    addTransformToKey (state.transform);
    cover (bounds);
}

void CoverageRecorder::fillRectList (const juce::RectangleList<float>& list)
{
    for (const auto& r : list)
        fillRect (r);
}

void CoverageRecorder::fillPath (const juce::Path& p, const juce::AffineTransform& t)
{
    const auto toUnits = t.followedBy (state.transform);
    const auto bounds = p.getBoundsTransformed (toUnits);
    if (! reaches (bounds) || ! fillShows())
        return;
    addWord (path);
    addWord (p.isUsingNonZeroWinding() ? 1u : 0u);
    addTransformToKey (toUnits);
    for (juce::Path::Iterator it (p); it.next();)
    {
        addWord ((juce::uint64) it.elementType);
        for (float v : { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
            addFloat (v);
    }
    if (isSane (bounds) && bounds.getWidth() > largePath && bounds.getHeight() > largePath)
        coverPath (p, toUnits);
    else
        cover (bounds);
}

void CoverageRecorder::drawImage (const juce::Image& picture, const juce::AffineTransform& t)
{
    const auto toUnits = t.followedBy (state.transform);
    const auto bounds = picture.getBounds().toFloat().transformedBy (toUnits);
    if (! picture.isValid() || state.fill.getOpacity() <= 0.0f || state.opacity <= 0.0f || ! reaches (bounds))
        return;
    // A picture is known by its pixel data and its size: one drawn again with other pixels in the
    // same image must be told apart by the caller's other drawing.
    addWord (image);
    addWord ((juce::uint64) reinterpret_cast<std::uintptr_t> (picture.getPixelData()));
    addWord ((juce::uint64) (juce::uint32) picture.getWidth() << 32 | (juce::uint32) picture.getHeight());
    addFloat (state.fill.getOpacity() * state.opacity);
    addTransformToKey (toUnits);
    cover (bounds);
}

void CoverageRecorder::drawLine (const juce::Line<float>& line)
{
    // As the renderer draws it: a path one unit wide.
    juce::Path p;
    p.addLineSegment (line, 1.0f);
    fillPath (p, {});
}

void CoverageRecorder::setFont (const juce::Font& font)
{
    state.font = font;
}

const juce::Font& CoverageRecorder::getFont()
{
    return state.font;
}

void CoverageRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    const auto& font = state.font;
    auto* typeface = font.getTypefacePtr().get();
    if (typeface == nullptr)
        return;
    const auto toUnits = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                             .followedBy (t)
                             .followedBy (state.transform);
    const auto bounds = glyphBox (*typeface, glyphNumber).transformedBy (toUnits);
    // A glyph without an outline (a space) draws nothing.
    if (bounds.isEmpty() || ! reaches (bounds) || ! fillShows())
        return;
    addWord (glyph);
    addWord ((juce::uint64) (juce::uint32) glyphNumber);
    addWord ((juce::uint64) reinterpret_cast<std::uintptr_t> (typeface));
    addTransformToKey (toUnits);
    cover (bounds);
}
} // namespace kelvane::ui
