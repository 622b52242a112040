#include "report/charts.h"

#include "report/bucket_bins.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QColorAxis>
#include <QGraphicsLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLocale>
#include <QLogValueAxis>
#include <QPainter>
#include <QScatterSeries>
#include <QStringList>
#include <QSvgGenerator>
#include <QTextDocumentFragment>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hashdemo::report {

namespace {

constexpr QSize kChartSize(600, 340);

QString number(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// A chart as every one of the report's: no animation (nothing would show it),
// the light theme, the legend below the plot.
std::unique_ptr<QChart> newChart(const QString& title) {
    auto chart = std::make_unique<QChart>();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTheme(QChart::ChartThemeLight);
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setPointSizeF(11);
    font.setBold(true);
    chart->setTitleFont(font);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    return chart;
}

QValueAxis* valueAxis(QChart& chart, Qt::Alignment side, const QString& title, double min,
                      double max) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(min, max);
    chart.addAxis(axis, side);
    return axis;
}

void attach(QAbstractSeries* series, QChart& chart, std::initializer_list<QAbstractAxis*> axes) {
    chart.addSeries(series);
    for (QAbstractAxis* axis : axes) {
        series->attachAxis(axis);
    }
}

// A chart with nothing to draw still says what it would show and why not.
void markEmpty(QChart& chart, const QString& why) {
    chart.setTitle(chart.title() + QStringLiteral(": ") + why);
    auto* x = valueAxis(chart, Qt::AlignBottom, QString(), 0, 1);
    auto* y = valueAxis(chart, Qt::AlignLeft, QString(), 0, 1);
    x->setLabelsVisible(false);
    y->setLabelsVisible(false);
    chart.legend()->hide();
}

// Extra elements for a chart's document, given the chart laid out: drawn
// after everything the chart draws.
using Overlay = std::function<QByteArray(QChart& chart)>;

// Qt Charts paints a colour axis's scale into a pixmap, which the generator
// can only write as an inline PNG; and libpng, short of memory there, writes
// to standard error itself and leaves the image empty with no failure
// returned. The scale is no more than its gradient with the axis's line
// around it, so it is written as that: the pixmap is hidden, and the scale
// drawn in its place over the same pixels, the gradient from the top (the
// axis's maximum) down and a one-pixel frame on the pixmap's outer pixels.
// Nothing when the chart has no colour axis.
QByteArray colourScaleInPlaceOfPixmap(QChart& chart, QGraphicsScene& scene) {
    const QColorAxis* axis = nullptr;
    for (QAbstractAxis* a : chart.axes()) {
        if (auto* colours = qobject_cast<QColorAxis*>(a)) {
            axis = colours;
        }
    }
    std::vector<QGraphicsPixmapItem*> pixmaps;
    for (QGraphicsItem* item : scene.items()) {
        if (auto* pixmap = qgraphicsitem_cast<QGraphicsPixmapItem*>(item);
            pixmap != nullptr && pixmap->isVisible() && !pixmap->pixmap().isNull()) {
            pixmaps.push_back(pixmap);
        }
    }
    if (axis == nullptr && pixmaps.empty()) {
        return {};
    }
    if (axis == nullptr || pixmaps.size() != 1) {
        throw std::logic_error("a chart's raster part is not a colour scale");
    }
    QGraphicsPixmapItem& pixmap = *pixmaps.front();
    const QRectF place =
        pixmap.mapRectToScene(QRectF(pixmap.offset(), pixmap.pixmap().deviceIndependentSize()));
    pixmap.setVisible(false);

    const auto text = [](double v) { return QByteArray::number(v, 'g', 6); };
    QByteArray out = "<defs><linearGradient id=\"colour-scale\" gradientUnits=\"userSpaceOnUse\" "
                     "x1=\"0\" y1=\"" +
                     text(place.top()) + "\" x2=\"0\" y2=\"" + text(place.bottom()) + "\">";
    const QGradientStops stops = axis->gradient().stops();
    for (auto stop = stops.crbegin(); stop != stops.crend(); ++stop) {
        out += "<stop offset=\"" + text(1 - stop->first) + "\" stop-color=\"" +
               stop->second.name().toLatin1() + "\"/>";
    }
    // The frame as the pixmap's outer pixels filled, the gradient inside
    // them: fills on whole pixels, with no join at a corner to round.
    const auto rect = [&text](QRectF r, const QByteArray& fill) {
        return "<rect x=\"" + text(r.left()) + "\" y=\"" + text(r.top()) + "\" width=\"" +
               text(r.width()) + "\" height=\"" + text(r.height()) + "\" fill=\"" + fill +
               "\" stroke=\"none\"/>";
    };
    out += "</linearGradient></defs>";
    out += rect(place, axis->linePen().color().name().toLatin1());
    out += rect(place.adjusted(1, 1, -1, -1), "url(#colour-scale)");
    return out;
}

QByteArray renderSvg(std::unique_ptr<QChart> chart, QSize size, const Overlay& overlay = {}) {
    QGraphicsScene scene;
    QChart* owned = chart.release();
    scene.addItem(owned); // the scene deletes it
    owned->resize(size);
    owned->layout()->activate();
    const QByteArray scale = colourScaleInPlaceOfPixmap(*owned, scene);
    // The document's title as text: a chart's title may hold a line break.
    const QString title = QTextDocumentFragment::fromHtml(owned->title()).toPlainText();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    {
        QPainter painter(&generator);
        const QRectF area(QPointF(0, 0), QSizeF(size));
        scene.render(&painter, area, area);
    }
    QByteArray svg = buffer.data();
    if (overlay || !scale.isEmpty()) {
        // Inside the group of the painter's state that ends the document,
        // where the chart's last items are.
        const qsizetype end = svg.lastIndexOf("</g>");
        if (end >= 0) {
            svg.insert(end, scale + (overlay ? overlay(*owned) : QByteArray()));
        }
    }
    return svg;
}

// The heat map's colours: one sequential scale from the ideal, no bias, at
// its light grey end through yellow and orange to dark red at full bias, so
// that a cell reads worse the darker it is. Most of the scale's change lies
// below a quarter: a bias of a few per cent already shows.
QLinearGradient biasGradient() {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0.0, QColor(245, 245, 245));
    gradient.setColorAt(0.05, QColor(254, 227, 145));
    gradient.setColorAt(0.25, QColor(253, 141, 60));
    gradient.setColorAt(0.5, QColor(215, 48, 31));
    gradient.setColorAt(1.0, QColor(103, 0, 13));
    return gradient;
}

// The colour of a bias in [0, 1] on that scale.
QRgb biasColour(double bias) {
    const QGradientStops stops = biasGradient().stops();
    bias = std::clamp(bias, 0.0, 1.0);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (bias <= stops[i].first) {
            const auto& [a, from] = stops[i - 1];
            const auto& [b, to] = stops[i];
            const double t = b > a ? (bias - a) / (b - a) : 0.0;
            const auto mix = [t](int u, int v) {
                return static_cast<int>(std::lround(u + t * (v - u)));
            };
            return qRgb(mix(from.red(), to.red()), mix(from.green(), to.green()),
                        mix(from.blue(), to.blue()));
        }
    }
    return stops.back().second.rgb();
}

QString log2Text(double log2p) {
    return QStringLiteral("2^%1").arg(number(log2p, 1));
}

} // namespace

QByteArray distributionChart(const HashBins& bins, std::size_t words) {
    const bool whole = bins.shift >= 26;
    auto chart = newChart(whole ? QStringLiteral("Distribution of hash values")
                                : QStringLiteral("Distribution of hash values, their range only"));
    // Each bin as a step of an area, in hash values of 10^9 (10^6, 1 where
    // the range is narrower).
    const double binWidth = std::ldexp(1.0, bins.shift);
    const double lowest = static_cast<double>(bins.first);
    // A narrow range ends at its highest hash's bin: 64 bins of a power of
    // two may reach well past it.
    int drawn = kDistributionBins;
    while (!whole && drawn > 1 && bins.counts[static_cast<std::size_t>(drawn - 1)] == 0) {
        --drawn;
    }
    const double span = binWidth * drawn;
    const double scale = span >= 1e8 ? 1e9 : span >= 1e5 ? 1e6 : 1;
    // The area series does not own its boundary: the boundary's parent does.
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    std::int64_t highest = 0;
    for (int i = 0; i < drawn; ++i) {
        const double left = (lowest + i * binWidth) / scale;
        const double right = (lowest + (i + 1) * binWidth) / scale;
        const auto count = static_cast<double>(bins.counts[static_cast<std::size_t>(i)]);
        upper->append(left, count);
        upper->append(right, count);
        highest = std::max(highest, bins.counts[static_cast<std::size_t>(i)]);
    }
    area->setUpperSeries(upper);
    area->setName(QStringLiteral("Words per bin"));
    area->setColor(QColor(70, 130, 180));
    area->setBorderColor(QColor(40, 80, 120));

    // An ideal hash spreads the words over all 2^32 values, whatever range
    // is drawn.
    const double ideal = static_cast<double>(words) * binWidth / 4294967296.0;
    auto* line = new QLineSeries;
    line->setName(
        QStringLiteral("Ideal: %1 per bin")
            .arg(whole || ideal >= 0.1 ? number(ideal, 1) : QString::number(ideal, 'g', 2)));
    line->append(lowest / scale, ideal);
    line->append((lowest + span) / scale, ideal);
    QPen pen(QColor(200, 30, 30));
    pen.setWidthF(2);
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);

    const QString unit = scale == 1e9   ? QStringLiteral(" (\u00d710\u2079)")
                         : scale == 1e6 ? QStringLiteral(" (\u00d710\u2076)")
                                        : QString();
    // The whole range's exponent as superscripts: the chart of every
    // well-mixed function.
    const QString xTitle =
        whole ? QStringLiteral("Signed hash value (\u00d710\u2079), 64 bins of 2\u00b2\u2076")
              : QStringLiteral("Signed hash value%1, bins of 2^%2")
                    .arg(unit, QString::number(bins.shift));
    auto* x = valueAxis(*chart, Qt::AlignBottom, xTitle, lowest / scale, (lowest + span) / scale);
    x->setLabelFormat(scale == 1 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    if (scale == 1) {
        // Whole values at bin edges: a tick between two values would repeat
        // a label.
        x->setTickType(QValueAxis::TicksDynamic);
        x->setTickAnchor(lowest);
        x->setTickInterval(binWidth * std::ceil(drawn / 8.0));
    } else {
        x->setTickCount(9);
    }
    const double top = std::max<double>(1.0, std::max(static_cast<double>(highest), ideal) * 1.1);
    auto* y = valueAxis(*chart, Qt::AlignLeft, QStringLiteral("Words per bin"), 0, top);
    y->setLabelFormat(QStringLiteral("%.0f"));
    attach(area, *chart, {x, y});
    attach(line, *chart, {x, y});
    return renderSvg(std::move(chart), kChartSize);
}

namespace {

// The look of a chart of the low bits, the high bits and an ideal hash:
// the two sides as solid lines with their points, in the same two colours
// in every chart, the ideal dashed grey.
void styleLowHighIdeal(QLineSeries& low, QLineSeries& high, QLineSeries& ideal) {
    for (QLineSeries* s : {&low, &high}) {
        s->setPointsVisible(true);
        QPen pen = s->pen();
        pen.setWidthF(2);
        s->setPen(pen);
    }
    low.setColor(QColor(31, 119, 180));
    high.setColor(QColor(255, 127, 14));
    QPen dashed(QColor(80, 80, 80));
    dashed.setWidthF(1.5);
    dashed.setStyle(Qt::DashLine);
    ideal.setPen(dashed);
}

// An empty series of one side's observed figures, named for the legend.
QLineSeries* observedSeries(quality::Side side) {
    auto* s = new QLineSeries;
    s->setName(side == quality::Side::Low ? QStringLiteral("Colliding words, low bits")
                                          : QStringLiteral("Colliding words, high bits"));
    return s;
}

} // namespace

namespace {

// Each side's colliding words per width, a width without one on `floor`;
// returns those widths' markers, the legend's "0".
QScatterSeries* widthLines(const quality::WidthQuality& widths, double floor, QLineSeries& low,
                           QLineSeries& high) {
    auto* zeros = new QScatterSeries;
    zeros->setName(QStringLiteral("0"));
    zeros->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    zeros->setMarkerSize(11);
    zeros->setColor(QColor(255, 255, 255));
    zeros->setBorderColor(QColor(60, 60, 60));
    for (const quality::WidthRow& row : widths.rows) {
        const double y = row.observed > 0 ? static_cast<double>(row.observed) : floor;
        (row.side == quality::Side::Low ? low : high).append(row.bits, y);
        if (row.observed == 0) {
            zeros->append(row.bits, floor);
        }
    }
    return zeros;
}

} // namespace

QByteArray widthChart(const quality::WidthQuality& widths) {
    auto chart = newChart(QStringLiteral("Collisions against table width"));
    if (widths.rows.empty()) {
        markEmpty(*chart, QStringLiteral("too many words for a 32-bit table of 4 slots per word"));
        return renderSvg(std::move(chart), kChartSize);
    }
    auto* low = observedSeries(quality::Side::Low);
    auto* high = observedSeries(quality::Side::High);
    auto* expected = new QLineSeries;
    expected->setName(QStringLiteral("Ideal hash"));
    int minBits = 32;
    int maxBits = 0;
    double smallest = std::numeric_limits<double>::infinity();
    double largest = 0;
    const auto note = [&](double v) {
        if (v > 0) {
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
    };
    bool anyZero = false;
    for (const quality::WidthRow& row : widths.rows) {
        minBits = std::min(minBits, row.bits);
        maxBits = std::max(maxBits, row.bits);
        note(static_cast<double>(row.observed));
        anyZero = anyZero || row.observed == 0;
        if (row.side == quality::Side::Low && row.expected > 0) {
            expected->append(row.bits, row.expected);
            note(row.expected);
        }
    }
    // A log scale has no room for zero: a width without a collision is
    // drawn on the axis's floor, below one collision, with a marker of its
    // own, so that its line goes on where the others do.
    if (anyZero) {
        smallest = std::min(smallest, 0.5);
    }
    if (!(smallest < largest)) {
        smallest = largest > 0 ? largest / 10 : 0.1;
        largest = largest > 0 ? largest * 10 : 10;
    }
    const double floor = std::pow(10, std::floor(std::log10(smallest)));
    QScatterSeries* zeros = widthLines(widths, floor, *low, *high);
    styleLowHighIdeal(*low, *high, *expected);

    auto* x = valueAxis(*chart, Qt::AlignBottom, QStringLiteral("Table width k (bits, 2^k slots)"),
                        minBits - 0.5, maxBits + 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(minBits);
    x->setTickInterval(maxBits - minBits > 12 ? 4 : maxBits - minBits > 6 ? 2 : 1);
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = new QLogValueAxis;
    y->setTitleText(QStringLiteral("Colliding words (log)"));
    y->setBase(10);
    y->setLabelFormat(QStringLiteral("%g"));
    // A hair below the floor: the axis rounds the logarithm of its minimum
    // up to its first label, and log10(0.1) falls a little above -1.
    y->setRange(floor * (1 - 1e-9), std::pow(10, std::ceil(std::log10(largest) + 1e-9)));
    chart->addAxis(y, Qt::AlignLeft);
    attach(expected, *chart, {x, y});
    attach(low, *chart, {x, y});
    attach(high, *chart, {x, y});
    if (anyZero) {
        attach(zeros, *chart, {x, y});
    } else {
        delete zeros;
    }
    return renderSvg(std::move(chart), kChartSize);
}

namespace {

// The bucket chart's title: the drawn row and its mean, and when the drawn
// row is not the worst one, why, so that the reader knows which row the bars show.
QString bucketChartTitle(const quality::BucketRow& row, const quality::BucketRow* worst,
                         std::size_t values, double mean) {
    const auto lambdaText = [](double lambda) {
        // Grouped by thousands: a wide row's mean is tens of thousands.
        return QLocale(QLocale::English).toString(lambda, 'f', lambda < 100 ? 1 : 0);
    };
    QString title = QStringLiteral("Bucket loads at 2^%1 buckets, %2 bits, mean %3")
                        .arg(row.bits)
                        .arg(QLatin1String(quality::sideName(row.side)))
                        .arg(lambdaText(mean));
    if (&row != worst) {
        // The worst row's few buckets lie far apart in a wide range of loads:
        // a chart of them shows a bar or two, not a shape.
        title += QStringLiteral("<br/><small>widest row; the worst, 2^%1 %2 bits (mean %3), has "
                                "too few buckets</small>")
                     .arg(worst->bits)
                     .arg(QLatin1String(quality::sideName(worst->side)))
                     .arg(lambdaText(valuesPerBucket(values, worst->bits)));
    }
    return title;
}

// A bar's label on the load axis, its load or range of loads in plain text,
// as the labels are rich text, where "<" would start a tag.
QString barLabel(const BucketBin& bin) {
    return bin.kind == BinKind::Fewer  ? QStringLiteral("0-%1").arg(bin.last)
           : bin.kind == BinKind::More ? QStringLiteral("%1+").arg(bin.first)
                                       : QString::number(bin.first);
}

} // namespace

QByteArray bucketChart(const quality::BucketQuality& buckets, const quality::BucketRow* worst,
                       const std::vector<std::int64_t>& loads, std::size_t values) {
    auto chart = newChart(QStringLiteral("Bucket loads at the worst bucket width"));
    const quality::BucketRow* row = drawnBucketRow(buckets, worst, values);
    if (row == nullptr || loads.empty()) {
        markEmpty(*chart, QStringLiteral("fewer than 10 distinct words"));
        return renderSvg(std::move(chart), kChartSize);
    }
    // Loads of another row would be drawn against this row's expectation.
    std::int64_t counted = 0;
    for (const std::int64_t n : loads) {
        counted += n;
    }
    if (row->bits > 62 || counted != std::int64_t{1} << row->bits) {
        markEmpty(*chart,
                  QStringLiteral("the loads given are not those of 2^%1 buckets").arg(row->bits));
        return renderSvg(std::move(chart), kChartSize);
    }
    const BucketBins bins = bucketBins(loads, values, row->bits);
    chart->setTitle(bucketChartTitle(*row, worst, values, bins.lambda));
    auto* observed = new QBarSet(
        QStringLiteral("Buckets per load (chi-squared p = %1)").arg(log2Text(row->log2p)));
    observed->setColor(QColor(70, 130, 180));
    auto* expected = new QLineSeries;
    expected->setName(QStringLiteral("Poisson expectation"));
    // Bars at 0, 1, 2 ...; the axis names every few of them by their loads.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const auto n = static_cast<qsizetype>(bins.bins.size());
    const qsizetype every = n > 24 ? 5 : n > 12 ? 2 : 1;
    double top = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const BucketBin& bin = bins.bins[static_cast<std::size_t>(i)];
        *observed << static_cast<double>(bin.buckets);
        expected->append(static_cast<double>(i), bin.expected);
        top = std::max({top, static_cast<double>(bin.buckets), bin.expected});
        const bool fewer = bins.bins.front().kind == BinKind::Fewer;
        const bool more = bins.bins.back().kind == BinKind::More;
        const qsizetype inRange = fewer ? i - 1 : i;
        // An end bar's label is wider: its neighbour goes without one.
        const bool named =
            bin.kind != BinKind::Range ||
            (inRange % every == 0 && !(fewer && inRange == 0) && !(more && i == n - 2));
        if (named) {
            // The labels are rich text, where "<" would start a tag.
            x->append(barLabel(bin), static_cast<double>(i));
        }
    }
    auto* bars = new QBarSeries;
    bars->append(observed);
    bars->setBarWidth(0.8);
    QPen pen(QColor(200, 30, 30));
    pen.setWidthF(2);
    expected->setPen(pen);
    expected->setPointsVisible(true);

    // Short enough for the axis: a longer title is cut.
    QString xTitle = bins.width > 1
                         ? QStringLiteral("Values in a bucket, in bars of %1").arg(bins.width)
                         : QStringLiteral("Values in a bucket");
    if (bins.bins.front().kind == BinKind::Fewer || bins.bins.back().kind == BinKind::More) {
        xTitle += QStringLiteral("; end bars beyond 5 deviations");
    }
    x->setTitleText(xTitle);
    x->setRange(-0.5, static_cast<double>(n) - 0.5);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = valueAxis(*chart, Qt::AlignLeft, QStringLiteral("Buckets"), 0, top * 1.1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    attach(bars, *chart, {x, y});
    attach(expected, *chart, {x, y});
    return renderSvg(std::move(chart), kChartSize);
}

namespace {

std::int64_t bucketsIn(const std::vector<std::int64_t>& loads) {
    std::int64_t n = 0;
    for (const std::int64_t b : loads) {
        n += b;
    }
    return n;
}

// The end bar of `kind` (Fewer or More) of one side, if it has one.
const BucketBin* endBar(const BucketBins& b, BinKind kind) {
    const BucketBin* bin = kind == BinKind::Fewer ? &b.bins.front() : &b.bins.back();
    return bin->kind == kind ? bin : nullptr;
}

// The two sides' bars over one range (it depends on the mean alone), with
// an end bar where either side has a bucket beyond it.
std::vector<BucketBin> sharedBars(const BucketBins& low, const BucketBins& high) {
    std::vector<BucketBin> bars;
    const auto end = [&](BinKind kind) {
        const BucketBin* l = endBar(low, kind);
        const BucketBin* h = endBar(high, kind);
        if (l == nullptr && h == nullptr) {
            return;
        }
        BucketBin bar = l != nullptr ? *l : *h;
        bar.last = std::max(l != nullptr ? l->last : 0, h != nullptr ? h->last : 0);
        bars.push_back(bar);
    };
    end(BinKind::Fewer);
    for (const BucketBin& bin : low.bins) {
        if (bin.kind == BinKind::Range) {
            bars.push_back(bin);
        }
    }
    end(BinKind::More);
    return bars;
}

// One side's buckets in `bar`: 0 where that side has no such end bar.
std::int64_t bucketsAt(const BucketBins& b, const BucketBin& bar) {
    for (const BucketBin& bin : b.bins) {
        if (bin.kind == bar.kind && (bin.kind != BinKind::Range || bin.first == bar.first)) {
            return bin.buckets;
        }
    }
    return 0;
}

} // namespace

QByteArray tableBucketChart(int bits, const std::vector<std::int64_t>& low,
                            const std::vector<std::int64_t>& high, std::size_t values) {
    auto chart = newChart(QStringLiteral("Bucket loads of the hash tables' buckets"));
    if (low.empty() || high.empty() || bits < 1) {
        markEmpty(*chart, QStringLiteral("fewer than 2 distinct words"));
        return renderSvg(std::move(chart), kChartSize);
    }
    // Loads of another width would be drawn against this one's expectation.
    if (bits > 62 || bucketsIn(low) != std::int64_t{1} << bits ||
        bucketsIn(high) != std::int64_t{1} << bits) {
        markEmpty(*chart,
                  QStringLiteral("the loads given are not those of 2^%1 buckets").arg(bits));
        return renderSvg(std::move(chart), kChartSize);
    }
    const BucketBins lowBins = bucketBins(low, values, bits);
    const BucketBins highBins = bucketBins(high, values, bits);
    const std::vector<BucketBin> bars = sharedBars(lowBins, highBins);
    chart->setTitle(QStringLiteral("Bucket loads of the hash tables' 2^%1 buckets, mean %2")
                        .arg(bits)
                        .arg(number(lowBins.lambda, lowBins.lambda < 10 ? 3 : 1)));
    auto* lowSet = new QBarSet(QStringLiteral("Buckets, low bits"));
    lowSet->setColor(QColor(31, 119, 180));
    auto* highSet = new QBarSet(QStringLiteral("Buckets, high bits"));
    highSet->setColor(QColor(255, 127, 14));
    auto* expected = new QLineSeries;
    expected->setName(QStringLiteral("Poisson expectation"));
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const auto n = static_cast<qsizetype>(bars.size());
    const qsizetype every = n > 24 ? 5 : n > 12 ? 2 : 1;
    double top = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const BucketBin& bar = bars[static_cast<std::size_t>(i)];
        const auto l = static_cast<double>(bucketsAt(lowBins, bar));
        const auto h = static_cast<double>(bucketsAt(highBins, bar));
        *lowSet << l;
        *highSet << h;
        expected->append(static_cast<double>(i), bar.expected);
        top = std::max({top, l, h, bar.expected});
        if (bar.kind != BinKind::Range || i % every == 0) {
            x->append(barLabel(bar), static_cast<double>(i));
        }
    }
    auto* series = new QBarSeries;
    series->append(lowSet);
    series->append(highSet);
    series->setBarWidth(0.8);
    QPen pen(QColor(200, 30, 30));
    pen.setWidthF(2);
    expected->setPen(pen);
    expected->setPointsVisible(true);
    QString xTitle = lowBins.width > 1
                         ? QStringLiteral("Values in a bucket, in bars of %1").arg(lowBins.width)
                         : QStringLiteral("Values in a bucket");
    if (bars.front().kind == BinKind::Fewer || bars.back().kind == BinKind::More) {
        xTitle += QStringLiteral("; end bars beyond 5 deviations");
    }
    x->setTitleText(xTitle);
    x->setRange(-0.5, static_cast<double>(n) - 0.5);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = valueAxis(*chart, Qt::AlignLeft, QStringLiteral("Buckets"), 0, top * 1.1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    attach(series, *chart, {x, y});
    attach(expected, *chart, {x, y});
    return renderSvg(std::move(chart), kChartSize);
}

struct HeatAxes {
    QAbstractAxis* x;
    QAbstractAxis* y;
};

// The heat map's axes and its colour scale.
HeatAxes
avalancheFrame(QChart& chart, int rows,
               const QString& rowLabel = QStringLiteral("Input bit (byte \u00d7 8 + bit)")) {
    chart.legend()->hide();
    // Room at the right for the colour scale's labels.
    chart.setMargins(QMargins(8, 8, 32, 8));
    auto* x = valueAxis(chart, Qt::AlignBottom, QStringLiteral("Output bit"), -0.5,
                        quality::kAvalancheOutputBits - 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0);
    x->setTickInterval(4);
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = valueAxis(chart, Qt::AlignLeft, rowLabel, -0.5, rows - 0.5);
    y->setReverse(true);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(rows > 64 ? 16 : rows > 16 ? 8 : 1);
    y->setLabelFormat(QStringLiteral("%d"));
    auto* colours = new QColorAxis;
    colours->setGradient(biasGradient());
    colours->setRange(0, 100);
    colours->setTickCount(5);
    colours->setSize(12);
    chart.addAxis(colours, Qt::AlignRight);
    // The colour scale shows only with a series; attached to the cells, it
    // would also place them, as a second vertical axis.
    attach(new QScatterSeries, chart, {x, colours});
    return {x, y};
}

// A heat map of rows x 32 cells, each coloured by its bias |2f/n - 1|: the
// avalanche test's input bits, or the seed independence test's seed bits.
struct HeatMap {
    QString title;      // before the chart is drawn
    QString shortTitle; // the chart's own: which end of the scale is good
    QString rowLabel;
    QString empty; // shown for no row
    int rows = 0;
    std::function<double(int row, int outputBit)> bias;
};

QByteArray heatMapChart(const HeatMap& map) {
    auto chart = newChart(map.title);
    const int rows = map.rows;
    if (rows <= 0) {
        markEmpty(*chart, map.empty);
        return renderSvg(std::move(chart), kChartSize);
    }
    chart->setTitle(map.shortTitle);

    // Square cells: an empty copy of the chart, laid out once, tells what
    // the axes take; the chart is then sized so that its plot holds rows x
    // 32 cells. (The chart itself must not be laid out before its points
    // are coloured: each colour would then move every marker again.)
    const double cell = std::clamp(768.0 / rows, 6.0, 14.0);
    constexpr qreal kTrial = 480;
    QRectF plot;
    {
        auto trial = newChart(chart->title());
        avalancheFrame(*trial, rows, map.rowLabel);
        QGraphicsScene measure;
        measure.addItem(trial.get());
        trial->resize(QSizeF(kTrial, kTrial));
        trial->layout()->activate();
        plot = trial->plotArea();
        measure.removeItem(trial.get());
    }
    const QSize size(
        static_cast<int>(std::ceil(kTrial - plot.width() + cell * quality::kAvalancheOutputBits)),
        static_cast<int>(std::ceil(kTrial - plot.height() + cell * rows)));

    // One series per colour: cells whose colours differ by less than the
    // eye sees share one, which keeps the chart fast to lay out. Each series
    // gets its points before it joins the chart, so that they are placed once.
    std::map<QRgb, QList<QPointF>> byColour;
    for (int in = 0; in < rows; ++in) {
        for (int out = 0; out < quality::kAvalancheOutputBits; ++out) {
            byColour[biasColour(map.bias(in, out)) & 0xfff8f8f8u].append(QPointF(out, in));
        }
    }
    const HeatAxes axes = avalancheFrame(*chart, rows, map.rowLabel);
    // The cells are the squares a scatter series of square markers would
    // draw, one series per colour in the order of their colours, but written
    // as SVG directly: thousands of marker items cost Qt Charts far more to
    // lay out and paint than the page's other charts together. The empty
    // series places them through the chart's own mapping.
    auto* places = new QScatterSeries;
    attach(places, *chart, {axes.x, axes.y});
    // A hair wider than a cell, so that no seam shows between neighbours.
    const double side = cell + 0.5;
    const qsizetype count = qsizetype{rows} * quality::kAvalancheOutputBits;
    const Overlay cells = [&byColour, places, side, count](QChart& laidOut) {
        // Six significant digits, as the generator writes its coordinates.
        const auto text = [](double v) { return QByteArray::number(v, 'g', 6); };
        // Each colour's cells are one path of squares, each square a subpath
        // from its own absolute corner: less than half the bytes of a
        // rectangle element per cell. The squares are left open, as a fill
        // closes every subpath itself. They all run clockwise, and their group
        // fills by the nonzero rule, not the generator's even-odd one, so that
        // where two neighbours overlap the path is filled, not cut out.
        const QByteArray square = "h" + text(side) + "v" + text(side) + "h" + text(-side);
        QByteArray out;
        out.reserve(count * 40);
        out += "<g stroke=\"none\" fill-rule=\"nonzero\">";
        for (const auto& [colour, points] : byColour) {
            out += "<path fill=\"" + QColor(colour).name().toLatin1() + "\" d=\"";
            for (const QPointF& p : points) {
                const QPointF at = laidOut.mapToPosition(p, places) - QPointF(side / 2, side / 2);
                out += "M" + text(at.x()) + " " + text(at.y()) + square;
            }
            out += "\"/>";
        }
        out += "</g>";
        return out;
    };
    return renderSvg(std::move(chart), size, cells);
}

QByteArray avalancheChart(const quality::AvalancheQuality& avalanche) {
    // Short: the chart is only as wide as 32 cells. The section's note
    // gives the number of words flipped. The title says which end of the
    // colour scale is good; the bias |2f/n - 1| itself is explained in the
    // page's "Reading the figures".
    return heatMapChart({QStringLiteral("Avalanche: output bit changes per input bit flipped"),
                         QStringLiteral("Avalanche bias (%), light = ideal"),
                         QStringLiteral("Input bit (byte \u00d7 8 + bit)"),
                         QStringLiteral("no word to flip"),
                         std::min(avalanche.inputRows, quality::kAvalancheInputBits),
                         [&avalanche](int in, int out) { return avalanche.bias(in, out); }});
}

QByteArray seedIndependenceChart(const quality::SeedIndependence& seeds) {
    return heatMapChart({QStringLiteral("Seed independence: output bit changes per seed bit "
                                        "flipped"),
                         QStringLiteral("Seed bit flipped: bias (%), light = ideal"),
                         QStringLiteral("Seed bit (key word \u00d7 64 + bit)"),
                         QStringLiteral("no word sampled"), seeds.words > 0 ? seeds.seedBits : 0,
                         [&seeds](int in, int out) { return seeds.bias(in, out); }});
}

QByteArray bicChart(const quality::BicQuality& bic) {
    // Short, as the avalanche map's: 32 cells wide. |phi| and the input
    // bit's byte and bit are explained in the page's "Reading the figures".
    return heatMapChart({QStringLiteral("Bit independence: output bit pairs"),
                         QStringLiteral("BIC at input bit %1: |phi| (%), light = independent")
                             .arg(bic.worst.inputBit),
                         QStringLiteral("Output bit"),
                         QStringLiteral("no pair of output bits to test"),
                         bic.worstRow.empty() ? 0 : quality::kAvalancheOutputBits,
                         [&bic](int j, int k) { return std::fabs(bic.correlation(j, k)); }});
}

QByteArray tableCostChart(const quality::TableCost& table) {
    auto chart =
        newChart(QStringLiteral("Linear probing: probes per hit and per miss against load"));
    if (table.curve.empty()) {
        markEmpty(*chart, QStringLiteral("fewer than %1 distinct words")
                              .arg(static_cast<qulonglong>(quality::kMinProbingWords)));
        return renderSvg(std::move(chart), kChartSize);
    }
    const auto line = [](const QString& name, QColor colour, Qt::PenStyle style, bool ideal) {
        auto* s = new QLineSeries;
        s->setName(name);
        QPen pen(colour);
        pen.setWidthF(ideal ? 1.5 : 2);
        pen.setStyle(style);
        s->setPen(pen);
        return s;
    };
    const QColor lowColour(31, 119, 180);
    const QColor highColour(255, 127, 14);
    const QColor idealColour(80, 80, 80);
    // Lines without point markers: 19 loads draw a smooth line, and a
    // marker per point would cost the page of 20 functions tens of KB.
    auto* hitLow = line(QStringLiteral("Hit, low bits"), lowColour, Qt::SolidLine, false);
    auto* hitHigh = line(QStringLiteral("Hit, high bits"), highColour, Qt::SolidLine, false);
    auto* missLow = line(QStringLiteral("Miss, low bits"), lowColour, Qt::DotLine, false);
    auto* missHigh = line(QStringLiteral("Miss, high bits"), highColour, Qt::DotLine, false);
    auto* idealHit =
        line(QStringLiteral("Ideal hit (1 + 1/(1 \u2212 a))/2"), idealColour, Qt::DashLine, true);
    auto* idealMiss = line(QStringLiteral("Ideal miss (1 + 1/(1 \u2212 a)\u00b2)/2"), idealColour,
                           Qt::DashDotLine, true);
    double most = 1;
    for (const quality::CurvePoint& p : table.curve) {
        hitLow->append(p.load, p.hitLow);
        hitHigh->append(p.load, p.hitHigh);
        missLow->append(p.load, p.missLow);
        missHigh->append(p.load, p.missHigh);
        idealHit->append(p.load, p.expectedHit);
        idealMiss->append(p.load, p.expectedMiss);
        most = std::max({most, p.hitLow, p.hitHigh, p.missLow, p.missHigh, p.expectedMiss});
    }
    auto* x = valueAxis(*chart, Qt::AlignBottom, QStringLiteral("Load a (words / slots)"), 0, 1);
    x->setLabelFormat(QStringLiteral("%.1f"));
    // Ticks every 0.2: each tick's grid line and label cost the page of 20
    // functions a few KB more.
    x->setTickCount(6);
    // A miss near a full table costs a hundred probes where a hit costs a
    // few: one log scale shows both, and a function whose clusters cost
    // thousands too.
    auto* y = new QLogValueAxis;
    y->setTitleText(QStringLiteral("Mean probes (log)"));
    y->setBase(10);
    y->setLabelFormat(QStringLiteral("%g"));
    y->setRange(1, std::pow(10, std::ceil(std::log10(most) + 1e-9)));
    chart->addAxis(y, Qt::AlignLeft);
    chart->legend()->setAlignment(Qt::AlignRight);
    for (QLineSeries* s : {idealHit, idealMiss, hitLow, hitHigh, missLow, missHigh}) {
        attach(s, *chart, {x, y});
    }
    return renderSvg(std::move(chart), kChartSize);
}

QByteArray timeChart(const std::vector<LengthTime>& lengths, double throughputMBs, double clockNs) {
    auto chart = newChart(QStringLiteral("Time per word against word length"));
    if (lengths.empty()) {
        markEmpty(*chart, QStringLiteral("no word timed"));
        return renderSvg(std::move(chart), kChartSize);
    }
    auto* medians = new QScatterSeries;
    // The clock pair's cost is in every call's time; above it is the hash's.
    clockNs = std::isfinite(clockNs) ? std::max(0.0, clockNs) : 0.0;
    medians->setName(QStringLiteral("Middle half's mean less the clock's own %1 ns")
                         .arg(number(clockNs, clockNs < 10 ? 1 : 0)));
    medians->setMarkerSize(7);
    medians->setColor(QColor(31, 119, 180));
    medians->setBorderColor(QColor(31, 119, 180));
    double longest = 0;
    double top = 0;
    for (const LengthTime& row : lengths) {
        const double ns = std::max(0.0, row.middleNs - clockNs);
        medians->append(static_cast<double>(row.length), ns);
        longest = std::max(longest, static_cast<double>(row.length));
        top = std::max(top, ns);
    }
    longest = std::max(longest, 1.0);
    auto* batch = new QLineSeries;
    if (throughputMBs > 0 && std::isfinite(throughputMBs)) {
        // 1 MB/s is one byte per microsecond.
        batch->setName(QStringLiteral("Median throughput, %1 MB/s").arg(number(throughputMBs, 1)));
        batch->append(0, 0);
        batch->append(longest, 1000.0 * longest / throughputMBs);
        top = std::max(top, 1000.0 * longest / throughputMBs);
    } else {
        batch->setName(QStringLiteral("No batch throughput measured"));
    }
    QPen pen(QColor(200, 30, 30));
    pen.setWidthF(2);
    batch->setPen(pen);
    auto* x = valueAxis(*chart, Qt::AlignBottom, QStringLiteral("Word length (bytes)"), 0, longest);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->applyNiceNumbers();
    auto* y = valueAxis(*chart, Qt::AlignLeft, QStringLiteral("Time per word (ns)"), 0,
                        std::max(top * 1.1, 1.0));
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->applyNiceNumbers();
    attach(medians, *chart, {x, y});
    attach(batch, *chart, {x, y});
    return renderSvg(std::move(chart), kChartSize);
}

QByteArray lengthSpeedChart(const std::vector<KeySpeedCell>& cells, double topNs,
                            double throughputMBs) {
    auto chart = newChart(QStringLiteral("Time per word against word length"));
    if (cells.empty()) {
        markEmpty(*chart, QStringLiteral("no word length measured"));
        return renderSvg(std::move(chart), kChartSize);
    }
    auto* speed = new QScatterSeries;
    speed->setName(QStringLiteral("Keys of each length, no clock read per call"));
    speed->setMarkerSize(7);
    speed->setColor(QColor(31, 119, 180));
    speed->setBorderColor(QColor(31, 119, 180));
    double longest = 1;
    for (const KeySpeedCell& c : cells) {
        const double ns = c.throughput.nsPerHash;
        if (std::isfinite(ns)) {
            speed->append(static_cast<double>(c.length), std::max(0.0, ns));
            longest = std::max(longest, static_cast<double>(c.length));
        }
    }
    auto* batch = new QLineSeries;
    if (throughputMBs > 0 && std::isfinite(throughputMBs)) {
        // 1 MB/s is one byte per microsecond.
        batch->setName(QStringLiteral("Median throughput, %1 MB/s").arg(number(throughputMBs, 1)));
        batch->append(0, 0);
        batch->append(longest, 1000.0 * longest / throughputMBs);
    } else {
        batch->setName(QStringLiteral("No batch throughput measured"));
    }
    QPen pen(QColor(200, 30, 30));
    pen.setWidthF(2);
    batch->setPen(pen);
    auto* x = valueAxis(*chart, Qt::AlignBottom, QStringLiteral("Word length (bytes)"), 0, longest);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->applyNiceNumbers();
    // One scale for every function of the report: the charts compare.
    const double top = std::isfinite(topNs) && topNs > 0 ? topNs * 1.1 : 1.0;
    auto* y = valueAxis(*chart, Qt::AlignLeft, QStringLiteral("ns per word"), 0, top);
    y->setLabelFormat(QStringLiteral("%.1f"));
    attach(speed, *chart, {x, y});
    attach(batch, *chart, {x, y});
    return renderSvg(std::move(chart), kChartSize);
}

QColor seriesColour(std::size_t index) {
    // Ten colours that stay apart (the theme has five).
    static const QColor kColours[] = {
        QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
        QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
        QColor(188, 189, 34),  QColor(23, 190, 207)};
    if (index < std::size(kColours))
        return kColours[index];
    // Past them, hues a golden turn apart: each new hue falls into one of the
    // widest gaps the earlier ones leave, so that neighbours in the legend
    // differ most. Three brightnesses and two saturations in turn keep the 8-bit
    // colours apart far beyond the point where two hues alone would round to
    // one colour (tst_report_palette checks the first 1500).
    constexpr double kGoldenTurn = 0.6180339887498949;
    const std::size_t k = index - std::size(kColours);
    const double hue = std::fmod(0.07 + static_cast<double>(k) * kGoldenTurn, 1.0);
    constexpr float kValues[] = {0.80f, 0.58f, 0.95f};
    constexpr float kSaturations[] = {0.75f, 0.5f};
    return QColor::fromHsvF(static_cast<float>(hue), kSaturations[k / 3 % 2], kValues[k % 3]);
}

// Below this a figure is the noise of subtracting the loop's own cost.
constexpr double kLeastSpeedNs = 0.1;

QByteArray keySpeedChart(const KeySpeedResult& speed, bool latency) {
    auto chart = newChart(latency ? QStringLiteral("Latency: ns per hash against key length")
                                  : QStringLiteral("Throughput: ns per hash against key length"));
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    double longest = 1;
    std::vector<QLineSeries*> lines;
    for (const FunctionSpeed& f : speed.functions) {
        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(f.name));
        QPen pen(seriesColour(lines.size()));
        pen.setWidthF(1.5);
        line->setPen(pen);
        for (const KeySpeedCell& c : f.cells) {
            const double ns = latency ? c.latency.nsPerHash : c.throughput.nsPerHash;
            if (ns >= kLeastSpeedNs && std::isfinite(ns)) {
                line->append(static_cast<double>(c.length), ns);
                least = std::min(least, ns);
                most = std::max(most, ns);
                longest = std::max(longest, static_cast<double>(c.length));
            }
        }
        lines.push_back(line);
    }
    if (most <= 0) {
        for (QLineSeries* line : lines) {
            delete line;
        }
        markEmpty(*chart, QStringLiteral("no figure of 0.1 ns or more"));
        return renderSvg(std::move(chart), kChartSize);
    }
    auto* x = new QLogValueAxis;
    x->setTitleText(QStringLiteral("Key length (bytes)"));
    x->setBase(16);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setRange(1, longest);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = new QLogValueAxis;
    y->setTitleText(QStringLiteral("ns per hash"));
    y->setBase(10);
    y->setLabelFormat(QStringLiteral("%g"));
    // Whole decades, so that the labels are round numbers.
    y->setRange(std::pow(10.0, std::floor(std::log10(least))),
                std::pow(10.0, std::ceil(std::log10(most))));
    chart->addAxis(y, Qt::AlignLeft);
    // A name per function does not fit in one row below the plot.
    chart->legend()->setAlignment(Qt::AlignRight);
    for (QLineSeries* line : lines) {
        attach(line, *chart, {x, y});
    }
    return renderSvg(std::move(chart), kChartSize);
}

} // namespace hashdemo::report
