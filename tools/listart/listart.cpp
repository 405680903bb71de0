// listart: draws the seven localized backgrounds of the empty picture list.
//
//   listart <output folder>
//
// writes ListBoxEnglishFone.png ... ListBoxJapanFone.png (460 x 210) into the folder. The
// dialog stretches the picture to the list, which is about that size at the default font, so
// it is drawn for that size: a drop zone with a picture symbol and two lines that invite the
// user to add pictures or drop them here.
//
// Text is set with "Noto Sans CJK JP" when installed, then "DejaVu Sans", then IPAGothic
// (package fonts-ipafont-gothic) for the Japanese glyphs.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art/art_drawing.h"

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 210;
constexpr double kMargin = 10.0;
constexpr const char* kFamily = "Noto Sans CJK JP, DejaVu Sans, IPAGothic, sans-serif";

struct ListText {
    const char* file;
    const char* language;  // pango language tag, picks the right glyph forms
    const char* invitation;
    const char* howTo;
};

const std::vector<ListText>& Texts() {
    static const std::vector<ListText> texts = {
        {"ListBoxEnglishFone.png", "en", "Add your images or photos here",
         "Click Add, or drag and drop picture files onto this list"},
        {"ListBoxRussianFone.png", "ru", "Добавьте сюда свои изображения\nили фотографии",
         "Нажмите «Добавить» или перетащите\nфайлы изображений в этот список"},
        {"ListBoxGermanFone.png", "de", "Fügen Sie hier Ihre Bilder\noder Fotos hinzu",
         "Klicken Sie auf „Hinzufügen“ oder ziehen Sie\nBilddateien in diese Liste"},
        {"ListBoxFranceFone.png", "fr", "Ajoutez vos images ou photos ici",
         "Cliquez sur Ajouter ou faites glisser\ndes fichiers d\xE2\x80\x99images dans cette "
         "liste"},
        {"ListBoxSpannishFone.png", "es", "Agregue aquí sus imágenes o fotos",
         "Haga clic en Agregar o arrastre archivos\nde imagen a esta lista"},
        {"ListBoxItalianFone.png", "it", "Aggiungi qui le tue immagini o foto",
         "Fai clic su Aggiungi o trascina i file\ndi immagine in questo elenco"},
        {"ListBoxJapanFone.png", "ja", "ここに画像や写真を追加してください",
         "[追加] をクリックするか、画像ファイルをこの一覧に\nドラッグ＆ドロップしてください"},
    };
    return texts;
}

// White, with a pale blue drop zone framed by a dashed line.
void DrawDropZone(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    art::RoundedRect(cr, kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 2 * kMargin, 12);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, kMargin, 0, kHeight - kMargin);
    cairo_pattern_add_color_stop_rgb(fill, 0.0, 0.96, 0.98, 1.0);
    cairo_pattern_add_color_stop_rgb(fill, 1.0, 0.90, 0.94, 0.99);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    const double dashes[] = {8.0, 5.0};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, 2.0);
    cairo_set_source_rgb(cr, 0.45, 0.60, 0.85);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// A photo with hills and a sun, and a round plus badge at its lower right.
void DrawPictureSymbol(cairo_t* cr, double cx, double cy) {
    const double w = 64, h = 48;
    const double x = cx - w / 2, y = cy - h / 2;
    art::RoundedRect(cr, x, y, w, h, 5);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.20, 0.35, 0.65);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);

    cairo_save(cr);
    art::RoundedRect(cr, x + 5, y + 5, w - 10, h - 10, 3);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.80, 0.90, 1.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1.0, 0.78, 0.25);
    cairo_arc(cr, x + w - 18, y + 15, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x + 20, y + 22);
    cairo_line_to(cr, x + 34, y + 36);
    cairo_line_to(cr, x + 44, y + 28);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.30, 0.62, 0.40);
    cairo_fill(cr);
    cairo_restore(cr);

    const double bx = x + w, by = y + h, radius = 12;
    cairo_arc(cr, bx, by, radius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.13, 0.47, 0.90);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, bx - 6, by);
    cairo_line_to(cr, bx + 6, by);
    cairo_move_to(cr, bx, by - 6);
    cairo_line_to(cr, bx, by + 6);
    cairo_stroke(cr);
}

// One centred, wrapped text block; returns its height.
double DrawText(cairo_t* cr, const char* text, const char* language, double points, bool bold,
                double y, double r, double g, double b) {
    const double width = kWidth - 4 * kMargin - 20;
    PangoLayout* layout =
        art::NewTextLayout(cr, kFamily, text, language, points, bold, width, PANGO_ALIGN_CENTER);
    int pw = 0, ph = 0;
    pango_layout_get_pixel_size(layout, &pw, &ph);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, (kWidth - width) / 2.0, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return ph;
}

bool DrawOne(const ListText& text, const std::string& folder) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    DrawDropZone(cr);
    DrawPictureSymbol(cr, kWidth / 2.0 - 6, 56);
    double y = 100;
    y += DrawText(cr, text.invitation, text.language, 17, true, y, 0.06, 0.16, 0.40) + 8;
    DrawText(cr, text.howTo, text.language, 13, false, y, 0.25, 0.35, 0.55);
    cairo_destroy(cr);
    const std::string path = folder + "/" + text.file;
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) {
        std::fprintf(stderr, "listart: cannot write %s\n", path.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: listart <output folder>\n");
        return 2;
    }
    for (const ListText& text : Texts()) {
        if (!DrawOne(text, argv[1])) {
            return 1;
        }
    }
    return 0;
}
