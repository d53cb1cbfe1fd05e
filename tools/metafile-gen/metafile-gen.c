/* Writes the metafile fixtures of the picture tests. Every fixture is 96 x 48 pixels on a
   96-dpi display; the tests check colours at the spots named in the comments below. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uemf.h>
#include <uwmf.h>

static char gFolder[1024];

static const char* PathOf(const char* name) {
  static char path[1200];
  snprintf(path, sizeof path, "%s/%s", gFolder, name);
  return path;
}

static void Check(int failed, const char* what) {
  if (failed) {
    fprintf(stderr, "metafile-gen: %s failed\n", what);
    exit(1);
  }
}

static void WmfAppend(char* record, WMFTRACK* wt) {
  Check(record == NULL || wmf_append((U_METARECORD*)record, wt, 1) != 0, "wmf_append");
}

static void WmfSolidBrush(WMFHANDLES* wht, WMFTRACK* wt, U_COLORREF color) {
  uint32_t ih;
  WmfAppend(wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(U_BS_SOLID, color, 0)), wt);
  WmfAppend(wselectobject_set(ih, wht), wt);
}

static void WmfPen(WMFHANDLES* wht, WMFTRACK* wt, uint16_t style, uint16_t width,
                   U_COLORREF color) {
  uint32_t ih;
  WmfAppend(wcreatepenindirect_set(&ih, wht, U_PEN_set(style, width, color)), wt);
  WmfAppend(wselectobject_set(ih, wht), wt);
}

static U_RECT16 Rect16(int l, int t, int r, int b) {
  return U_RECT16_set(point16_set(l, t), point16_set(r, b));
}

/* shapes.wmf: box 0,0,1440,720 at 1440 units per inch.
   Left third (x < 32 px) red rectangle; a blue ellipse centred at (48, 24) px; a 2 x 2 24-bit
   picture stretched over the right third: top row magenta, cyan; bottom row green, yellow. */
static void WriteShapesWmf(void) {
  WMFTRACK* wt;
  WMFHANDLES* wht;
  Check(wmf_start(PathOf("shapes.wmf"), 4096, 4096, &wt), "wmf_start");
  Check(wmf_htable_create(16, 16, &wht), "wmf_htable_create");
  Check(wmf_header_append((U_METARECORD*)U_WMRHEADER_set(U_PAIRF_set(1.0f, 0.5f), 1440), wt, 1),
        "header");
  WmfAppend(U_WMRSETWINDOWORG_set(point16_set(0, 0)), wt);
  WmfAppend(U_WMRSETWINDOWEXT_set(point16_set(1440, 720)), wt);
  WmfPen(wht, wt, U_PS_NULL, 0, U_RGB(0, 0, 0));
  WmfSolidBrush(wht, wt, U_RGB(255, 0, 0));
  WmfAppend(U_WMRRECTANGLE_set(Rect16(0, 0, 480, 720)), wt);
  WmfSolidBrush(wht, wt, U_RGB(0, 0, 255));
  WmfAppend(U_WMRELLIPSE_set(Rect16(480, 0, 960, 720)), wt);

  U_BITMAPINFOHEADER bmih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 3780, 3780, 0, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bmih, NULL);
  /* Bottom-up rows of blue, green, red bytes, padded to 4 bytes. */
  const char px[16] = {0, (char)255, 0, 0, (char)255, (char)255, 0, 0,
                       (char)255, 0, (char)255, (char)255, (char)255, 0, 0, 0};
  WmfAppend(U_WMRSTRETCHDIB_set(point16_set(960, 0), point16_set(480, 720), point16_set(0, 0),
                                point16_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 16, px),
            wt);
  free(bmi);
  WmfAppend(U_WMREOF_set(), wt);
  Check(wmf_finish(wt), "wmf_finish");
  wmf_free(&wt);
  wmf_htable_free(&wht);
}

/* flipped.wmf: box 0,0,720,360 at 720 units per inch, the window's y axis pointing up
   (origin 0,360, extent 720,-360). A green rectangle fills the lower half (y < 180 logical,
   rows 24..47 px); a 2 x 1 1-bit picture (red, blue) fills the upper right quarter; a black
   line 36 units (4.8 px) wide runs along the left third at logical y = 270 (row 12 px). */
static void WriteFlippedWmf(void) {
  WMFTRACK* wt;
  WMFHANDLES* wht;
  Check(wmf_start(PathOf("flipped.wmf"), 4096, 4096, &wt), "wmf_start");
  Check(wmf_htable_create(16, 16, &wht), "wmf_htable_create");
  Check(wmf_header_append((U_METARECORD*)U_WMRHEADER_set(U_PAIRF_set(1.0f, 0.5f), 720), wt, 1),
        "header");
  WmfAppend(U_WMRSETWINDOWORG_set(point16_set(0, 360)), wt);
  WmfAppend(U_WMRSETWINDOWEXT_set(point16_set(720, -360)), wt);
  WmfPen(wht, wt, U_PS_NULL, 0, U_RGB(0, 0, 0));
  WmfSolidBrush(wht, wt, U_RGB(0, 255, 0));
  WmfAppend(U_WMRRECTANGLE_set(Rect16(0, 0, 720, 180)), wt);

  U_RGBQUAD colours[2] = {U_BGR(255, 0, 0), U_BGR(0, 0, 255)};
  U_BITMAPINFOHEADER bmih = bitmapinfoheader_set(2, 1, 1, 1, U_BI_RGB, 4, 3780, 3780, 2, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bmih, colours);
  const char px[4] = {0x40, 0, 0, 0};
  WmfAppend(U_WMRDIBSTRETCHBLT_set(point16_set(360, 180), point16_set(360, 180),
                                   point16_set(0, 0), point16_set(2, 1), U_SRCCOPY, bmi, 4, px),
            wt);
  free(bmi);

  WmfPen(wht, wt, U_PS_SOLID, 36, U_RGB(0, 0, 0));
  U_POINT16 line[2] = {point16_set(20, 270), point16_set(220, 270)};
  WmfAppend(U_WMRPOLYLINE_set(2, line), wt);
  WmfAppend(U_WMREOF_set(), wt);
  Check(wmf_finish(wt), "wmf_finish");
  wmf_free(&wt);
  wmf_htable_free(&wht);
}

/* text.wmf: box 0,0,1440,720 at 1440 units per inch. Black "HH" 540 units (36 px) high at
   the top left, white everywhere right of x = 960 units (64 px). */
static void WriteTextWmf(void) {
  WMFTRACK* wt;
  WMFHANDLES* wht;
  uint32_t ih;
  Check(wmf_start(PathOf("text.wmf"), 4096, 4096, &wt), "wmf_start");
  Check(wmf_htable_create(16, 16, &wht), "wmf_htable_create");
  Check(wmf_header_append((U_METARECORD*)U_WMRHEADER_set(U_PAIRF_set(1.0f, 0.5f), 1440), wt, 1),
        "header");
  WmfAppend(U_WMRSETWINDOWORG_set(point16_set(0, 0)), wt);
  WmfAppend(U_WMRSETWINDOWEXT_set(point16_set(1440, 720)), wt);
  U_FONT* font = U_FONT_set(-540, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET,
                            U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                            U_DEFAULT_PITCH, "Sans");
  WmfAppend(wcreatefontindirect_set(&ih, wht, font), wt);
  free(font);
  WmfAppend(wselectobject_set(ih, wht), wt);
  WmfAppend(U_WMRSETTEXTCOLOR_set(U_RGB(0, 0, 0)), wt);
  WmfAppend(U_WMRSETBKMODE_set(U_TRANSPARENT), wt);
  WmfAppend(U_WMRSETTEXTALIGN_set(U_TA_TOP), wt);
  WmfAppend(U_WMRTEXTOUT_set(point16_set(60, 60), "HH"), wt);
  WmfAppend(U_WMREOF_set(), wt);
  Check(wmf_finish(wt), "wmf_finish");
  wmf_free(&wt);
  wmf_htable_free(&wht);
}

static void EmfAppend(char* record, EMFTRACK* et) {
  Check(record == NULL || emf_append((U_ENHMETARECORD*)record, et, 1) != 0, "emf_append");
}

/* shapes.emf: a 96-dpi reference device (960 x 960 pixels on 254 x 254 mm), frame
   0,0,2540,1270 (25.4 x 12.7 mm). Drawing in device pixels: red square (24,0)-(48,24),
   blue rectangle (48,24)-(96,48). The bounds cover only the drawing, so the picture's left
   quarter is white. */
static void WriteShapesEmf(void) {
  EMFTRACK* et;
  EMFHANDLES* eht;
  uint32_t ih;
  Check(emf_start(PathOf("shapes.emf"), 4096, 4096, &et), "emf_start");
  Check(emf_htable_create(16, 16, &eht), "emf_htable_create");
  U_RECTL bounds = rectl_set(pointl_set(24, 0), pointl_set(95, 47));
  U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(2540, 1270));
  EmfAppend(U_EMRHEADER_set(bounds, frame, NULL, 0, NULL, sizel_set(960, 960),
                            sizel_set(254, 254), 0),
            et);
  EmfAppend(U_EMRSETMAPMODE_set(U_MM_TEXT), et);
  EmfAppend(selectobject_set(U_NULL_PEN, eht), et);
  EmfAppend(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)),
            et);
  EmfAppend(selectobject_set(ih, eht), et);
  EmfAppend(U_EMRRECTANGLE_set(rectl_set(pointl_set(24, 0), pointl_set(48, 24))), et);
  EmfAppend(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 0, 255), 0)),
            et);
  EmfAppend(selectobject_set(ih, eht), et);
  EmfAppend(U_EMRRECTANGLE_set(rectl_set(pointl_set(48, 24), pointl_set(96, 48))), et);
  EmfAppend(U_EMREOF_set(0, NULL, et), et);
  Check(emf_finish(et, eht), "emf_finish");
  emf_free(&et);
  emf_htable_free(&eht);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: metafile-gen OUTPUT-FOLDER\n");
    return 2;
  }
  snprintf(gFolder, sizeof gFolder, "%s", argv[1]);
  WriteShapesWmf();
  WriteFlippedWmf();
  WriteTextWmf();
  WriteShapesEmf();
  return 0;
}
