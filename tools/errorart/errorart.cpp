// errorart: draws the seven localized error pictures of the screen saver.
//
//   errorart <output folder>
//
// writes EnglishErrorFone.png ... JapanErrorFone.png (800 x 600) into the folder. The pictures
// are shown centred on a black screen, so their edges fade to pure black. All content stays in
// the central 640 x 480 (a window of that size crops 80 and 60 pixels off each side) and clear
// of the lower-left corner, where the logo is drawn over the picture.
//
// Text is set with the "Noto Sans CJK JP" family when it is installed (package fonts-noto-cjk;
// it covers Latin, Cyrillic and Japanese alike), otherwise with the generic sans-serif font.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "art/art_drawing.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Centred in 800 pixels, the panel spans x 100 to 700, which lies inside the central 80 to 720.
constexpr double kPanelWidth = 600.0;
constexpr double kPanelPadding = 30.0;
// Room to the left of a step's text for its number: the circle is centred 20 pixels in with radius
// 14, so it covers 6 to 34 of these 56.
constexpr double kStepIndent = 56.0;
// Pango tries the families from left to right.
constexpr const char* kFamily = "Noto Sans CJK JP, DejaVu Sans, sans-serif";

// Both pointers refer to string literals, so nothing here is owned or freed.
struct Step {
    const char* heading;
    const char* detail;
};

struct ErrorText {
    // Joined to the output folder as it stands, so it must be a plain file name, different for
    // each entry.
    const char* file;
    const char* language;  // pango language tag, picks the right glyph forms
    const char* title;
    Step steps[2];
};

// Built on the first call and kept until the program ends, so references to the entries stay
// valid. Some literals are split right after \x99 because a hex escape swallows all hex digits
// that follow: joined to "est", it would take in the e as well.
const std::vector<ErrorText>& Texts() {
    static const std::vector<ErrorText> texts = {
        {"EnglishErrorFone.png",
         "en",
         "This computer does not meet the requirements of this screen saver",
         {{"Update the graphics driver",
           "Install the latest driver for your graphics card from the manufacturer\xE2\x80\x99s "
           "website."},
          {"Enable hardware acceleration",
           "Make sure hardware acceleration is switched on and software rendering is not "
           "forced."}}},
        {"RussianErrorFone.png",
         "ru",
         "Компьютер не соответствует требованиям этой экранной заставки",
         {{"Обновите драйвер видеокарты",
           "Установите последнюю версию драйвера с сайта производителя видеокарты."},
          {"Включите аппаратное ускорение",
           "Убедитесь, что аппаратное ускорение включено, а программная отрисовка не задана "
           "принудительно."}}},
        {"GermanErrorFone.png",
         "de",
         "Dieser Computer erfüllt nicht die Anforderungen dieses Bildschirmschoners",
         {{"Grafiktreiber aktualisieren",
           "Installieren Sie den neuesten Treiber für Ihre Grafikkarte von der Website des "
           "Herstellers."},
          {"Hardwarebeschleunigung aktivieren",
           "Stellen Sie sicher, dass die Hardwarebeschleunigung eingeschaltet ist und keine "
           "Software-Darstellung erzwungen wird."}}},
        {"FranceErrorFone.png",
         "fr",
         "Cet ordinateur ne répond pas à la configuration requise par cet économiseur d\xE2\x80\x99"
         "écran",
         {{"Mettez à jour le pilote graphique",
           "Installez le dernier pilote de votre carte graphique depuis le site web du "
           "fabricant."},
          {"Activez l\xE2\x80\x99"
           "accélération matérielle",
           "Vérifiez que l\xE2\x80\x99"
           "accélération matérielle est activée et que le rendu "
           "logiciel n\xE2\x80\x99"
           "est pas imposé."}}},
        {"SpannishErrorFone.png",
         "es",
         "Este equipo no cumple los requisitos de este protector de pantalla",
         {{"Actualice el controlador gráfico",
           "Instale el controlador más reciente de su tarjeta gráfica desde el sitio web del "
           "fabricante."},
          {"Active la aceleración por hardware",
           "Asegúrese de que la aceleración por hardware esté activada y de que no se fuerce el "
           "renderizado por software."}}},
        {"ItalianErrorFone.png",
         "it",
         "Questo computer non soddisfa i requisiti di questo salvaschermo",
         {{"Aggiornare il driver grafico",
           "Installare il driver più recente della scheda grafica dal sito web del produttore."},
          {"Attivare l\xE2\x80\x99"
           "accelerazione hardware",
           "Verificare che l\xE2\x80\x99"
           "accelerazione hardware sia attiva e che il rendering "
           "software non sia forzato."}}},
        {"JapanErrorFone.png",
         "ja",
         "このコンピューターは、このスクリーンセーバーの動作要件を満たしていません",
         {{"グラフィックドライバーを更新してください",
           "グラフィックカードのメーカーのWebサイトから最新のドライバーをインストールしてください"
           "。"},
          {"ハードウェアアクセラレーションを有効にしてください",
           "ハードウェアアクセラレーションが有効になっていて、ソフトウェアレンダリングが強制されて"
           "いないことを確認してください。"}}},
    };
    return texts;
}

// A text block laid out for one width, freed with its owner.
class TextBlock {
  public:
    // Line breaks are fixed by the width given here, so Height is known before anything is drawn.
    // kFamily is applied to all text.
    TextBlock(cairo_t* cr, const char* text, const char* language, double points, bool bold,
              double width, PangoAlignment alignment)
        : layout_(art::NewTextLayout(cr, kFamily, text, language, points, bold, width, alignment)) {
        // Extra space between wrapped lines, a quarter of the font size: 5.75 pixels for the
        // 23-pixel title. Pango counts in units of 1/PANGO_SCALE pixel.
        pango_layout_set_spacing(layout_, static_cast<int>(points * 0.25 * PANGO_SCALE));
    }
    // Drops the reference that NewTextLayout handed over.
    ~TextBlock() { g_object_unref(layout_); }
    // A copy would hold the same pointer and unref the layout twice.
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Height in whole pixels of all wrapped lines together; the width has to be fetched along with
    // it but is not used.
    double Height() const {
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout_, &width, &height);
        return height;
    }
    // (x, y) is the top left corner of the layout, not the baseline. The call leaves a current
    // point in the context, which the next path must not start from by accident.
    void Draw(cairo_t* cr, double x, double y, double r, double g, double b) const {
        cairo_set_source_rgb(cr, r, g, b);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout_);
    }

  private:
    PangoLayout* layout_;
};

// Black everywhere near the edges, a faint blue glow behind the panel.
void DrawBackground(cairo_t* cr, double centreY) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(kWidth / 2.0, centreY, 0.0, kWidth / 2.0, centreY, 360.0);
    // Offsets are fractions of the 360-pixel radius: the middle stop lies 198 pixels from the
    // centre, and the last one is fully transparent so that the glow has no visible rim.
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 0.10, 0.16, 0.32, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 0.55, 0.05, 0.08, 0.18, 0.30);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 0.0, 0.0, 0.0, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
}

void DrawPanel(cairo_t* cr, double x, double y, double w, double h) {
    art::RoundedRect(cr, x, y, w, h, 18.0);
    // Gradient points are in picture coordinates, so they start at y and not at 0 to follow the
    // panel.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(fill, 0.0, 0.13, 0.17, 0.27, 0.60);
    cairo_pattern_add_color_stop_rgba(fill, 1.0, 0.04, 0.05, 0.09, 0.60);
    cairo_set_source(cr, fill);
    // Keeps the rounded path, which the border below strokes.
    cairo_fill_preserve(cr);
    // This only gives up our own reference; the context holds one for as long as the pattern is
    // its source.
    cairo_pattern_destroy(fill);
    cairo_pattern_t* border = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(border, 0.0, 0.55, 0.68, 1.0, 0.45);
    cairo_pattern_add_color_stop_rgba(border, 1.0, 0.55, 0.68, 1.0, 0.10);
    cairo_set_source(cr, border);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_pattern_destroy(border);
}

// An amber warning triangle with a soft halo, centred on (cx, cy).
void DrawWarningSign(cairo_t* cr, double cx, double cy) {
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 46);
    cairo_pattern_add_color_stop_rgba(halo, 0.0, 1.0, 0.72, 0.30, 0.22);
    cairo_pattern_add_color_stop_rgba(halo, 1.0, 1.0, 0.72, 0.30, 0.0);
    cairo_set_source(cr, halo);
    // The circle has the radius of the gradient, so the halo reaches zero exactly at its edge. An
    // arc would first draw a line from any current point; there is none, as the stroke in
    // DrawPanel cleared the path.
    cairo_arc(cr, cx, cy, 46, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);

    const double size = 44.0;
    // The triangle reaches from cy - 22 to cy + 17.6 and is 48.4 wide at the base, before the line
    // width.
    const double top = cy - size * 0.5;
    const double bottom = cy + size * 0.4;
    // Rounds the triangle's corners and the ends of the bar below. Both settings stay on the
    // context for later strokes, which are closed circles here.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx + size * 0.55, bottom);
    cairo_line_to(cr, cx - size * 0.55, bottom);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.98, 0.73, 0.32);
    cairo_set_line_width(cr, 3.2);
    cairo_stroke(cr);
    // The bar of the exclamation mark runs from cy - 9 to cy + 4.6, and its dot is centred at cy +
    // 11.1.
    cairo_move_to(cr, cx, top + 13);
    cairo_line_to(cr, cx, bottom - 13);
    cairo_stroke(cr);
    cairo_arc(cr, cx, bottom - 6.5, 2.0, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A thin line that fades out towards both ends.
void DrawDivider(cairo_t* cr, double x, double y, double w) {
    // The gradient runs along x alone, so the same colours apply whatever y the line is drawn at.
    cairo_pattern_t* line = cairo_pattern_create_linear(x, 0, x + w, 0);
    cairo_pattern_add_color_stop_rgba(line, 0.0, 0.55, 0.68, 1.0, 0.0);
    cairo_pattern_add_color_stop_rgba(line, 0.5, 0.55, 0.68, 1.0, 0.45);
    cairo_pattern_add_color_stop_rgba(line, 1.0, 0.55, 0.68, 1.0, 0.0);
    cairo_set_source(cr, line);
    // A filled strip one pixel high, the same 1 that DrawPicture adds to its height sum for the
    // divider.
    cairo_rectangle(cr, x, y, w, 1.0);
    cairo_fill(cr);
    cairo_pattern_destroy(line);
}

void DrawStepNumber(cairo_t* cr, double cx, double cy, int number, const char* language) {
    cairo_new_path(cr);  // the text drawn before leaves a current point behind
    cairo_arc(cr, cx, cy, 14, 0, 2 * M_PI);
    // The same path is used twice: a faint fill first, then a stronger outline over it.
    cairo_set_source_rgba(cr, 0.43, 0.62, 1.0, 0.16);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.43, 0.62, 1.0, 0.85);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const std::string digit = std::to_string(number);
    // The layout is as wide as the circle (28 = 2 * 14), so starting it at cx - 14 with centred
    // alignment puts the digit over cx. Half the measured height does the same for cy.
    TextBlock label(cr, digit.c_str(), language, 15, true, 28, PANGO_ALIGN_CENTER);
    label.Draw(cr, cx - 14, cy - label.Height() / 2, 0.78, 0.85, 1.0);
}

bool DrawPicture(const ErrorText& text, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);

    // Works out to panelX = 100, an inner width of 600 - 60 = 540 and a text width for the steps
    // of 540 - 56 = 484.
    const double panelX = (kWidth - kPanelWidth) / 2;
    const double innerWidth = kPanelWidth - 2 * kPanelPadding;
    const double detailWidth = innerWidth - kStepIndent;

    // All text is laid out before any drawing: the panel's height depends on how the lines wrap,
    // and the panel has to be painted before the text that lies on it.
    TextBlock title(cr, text.title, text.language, 23, true, innerWidth, PANGO_ALIGN_CENTER);
    // Held by pointer because a TextBlock can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::unique_ptr<TextBlock>> headings;
    std::vector<std::unique_ptr<TextBlock>> details;
    for (const Step& step : text.steps) {
        headings.push_back(std::make_unique<TextBlock>(cr, step.heading, text.language, 17, true,
                                                       detailWidth, PANGO_ALIGN_LEFT));
        details.push_back(std::make_unique<TextBlock>(cr, step.detail, text.language, 14, false,
                                                      detailWidth, PANGO_ALIGN_LEFT));
    }

    // Heights: sign, title, divider, steps; the panel wraps them with padding.
    const double signHeight = 70;
    const double gapAfterTitle = 22;
    const double gapAfterDivider = 24;
    const double gapBetweenSteps = 20;
    double stepsHeight = 0;
    for (size_t i = 0; i < headings.size(); ++i) {
        // These amounts must match the steps of y in the drawing loop below (4 after a heading,
        // gapBetweenSteps after a detail), or the panel would no longer fit its content.
        stepsHeight += headings[i]->Height() + 4 + details[i]->Height();
        // No gap after the last step, where the panel's padding follows.
        if (i + 1 < headings.size()) {
            stepsHeight += gapBetweenSteps;
        }
    }
    const double contentHeight =
        signHeight + title.Height() + gapAfterTitle + 1 + gapAfterDivider + stepsHeight;
    const double panelHeight = contentHeight + 2 * kPanelPadding;
    // Centred, then moved up by 10 pixels, as is the centre of the glow. A content height of 300
    // gives a panel of 360 starting at 600 / 2 - 180 - 10 = 110.
    const double panelY = (kHeight - panelHeight) / 2 - 10;

    // Painted back to front: this call covers the whole picture in black, so it has to come first.
    DrawBackground(cr, kHeight / 2.0 - 10);
    DrawPanel(cr, panelX, panelY, kPanelWidth, panelHeight);

    double y = panelY + kPanelPadding;
    // With size 44 the triangle covers y + 7 to y + 46.6 of the 70-pixel slot, leaving the larger
    // space towards the title.
    DrawWarningSign(cr, kWidth / 2.0, y + signHeight / 2 - 6);
    y += signHeight;
    title.Draw(cr, panelX + kPanelPadding, y, 0.95, 0.96, 1.0);
    y += title.Height() + gapAfterTitle;
    DrawDivider(cr, panelX + kPanelPadding, y, innerWidth);
    y += 1 + gapAfterDivider;
    // headings and details are filled in pairs above, so one index serves both.
    for (size_t i = 0; i < headings.size(); ++i) {
        const double textX = panelX + kPanelPadding + kStepIndent;
        // The number is levelled with the middle of its heading, also when that wraps to several
        // lines.
        DrawStepNumber(cr, panelX + kPanelPadding + 20, y + headings[i]->Height() / 2,
                       static_cast<int>(i + 1), text.language);
        headings[i]->Draw(cr, textX, y, 1.0, 1.0, 1.0);
        y += headings[i]->Height() + 4;
        details[i]->Draw(cr, textX, y, 0.68, 0.73, 0.82);
        // After the last step this adds a gap too many, but y is not read again.
        y += details[i]->Height() + gapBetweenSteps;
    }
    headings.clear();
    details.clear();
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // The central 480 of 600 rows are 60 to 540. Height alone needs checking, as it varies with
    // the language while the width is fixed. The check comes after the PNG is written, so a
    // picture that is too tall remains on disk to look at while the run counts as failed.
    if (panelY < 60 || panelY + panelHeight > 540) {
        std::fprintf(stderr, "errorart: %s does not fit the central 640 x 480\n", text.file);
        return false;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: errorart <output folder>\n");
        return 2;
    }
    bool ok = true;
    // Continues after a failure, so one run reports all the pictures with problems; the exit code
    // is then 1.
    for (const ErrorText& text : Texts()) {
        // The folder is not created here, so it must exist already.
        const std::string path = std::string(argv[1]) + "/" + text.file;
        if (!DrawPicture(text, path)) {
            std::fprintf(stderr, "errorart: could not write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
