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
  const char px[16] = {0,         (char)255, 0,         0,         (char)255, (char)255, 0, 0,
                       (char)255, 0,         (char)255, (char)255, (char)255, 0,         0, 0};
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
  WmfAppend(U_WMRDIBSTRETCHBLT_set(point16_set(360, 180), point16_set(360, 180), point16_set(0, 0),
                                   point16_set(2, 1), U_SRCCOPY, bmi, 4, px),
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
  U_FONT* font = U_FONT_set(-540, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                            U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, "Sans");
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

static void WmfBrush(WMFHANDLES* wht, WMFTRACK* wt, uint16_t style, U_COLORREF color,
                     uint16_t hatch) {
  uint32_t ih;
  WmfAppend(wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(style, color, hatch)), wt);
  WmfAppend(wselectobject_set(ih, wht), wt);
}

/* records.wmf: box 0,0,1440,720 at 1440 units per inch (15 units a pixel), many record kinds.
   Checked spots (pixels): (8,8) white: excluded from the clip of a magenta fill that covers
   the left half, (30,24) magenta; (84,12) white: the hole of a red two-square poly-polygon
   (alternate fill), (74,12) red; a green pie from 0 to 90 degrees counterclockwise in the box
   (48,24)-(72,48): (66,30) green, (54,42) white; a 2 x 1 4-bit picture (black, orange) at
   (16,36)-(32,48): (20,42) black, (28,42) orange; an 8-bit grey pattern brush at
   (32,36)-(48,48): (40,42) grey; a cyan opaque text box over (72,24)-(96,48): (93,45) cyan. */
static void WriteRecordsWmf(void) {
  WMFTRACK* wt;
  WMFHANDLES* wht;
  uint32_t ih;
  Check(wmf_start(PathOf("records.wmf"), 8192, 4096, &wt), "wmf_start");
  Check(wmf_htable_create(32, 16, &wht), "wmf_htable_create");
  Check(wmf_header_append((U_METARECORD*)U_WMRHEADER_set(U_PAIRF_set(1.0f, 0.5f), 1440), wt, 1),
        "header");
  WmfAppend(U_WMRSETWINDOWORG_set(point16_set(0, 0)), wt);
  WmfAppend(U_WMRSETWINDOWEXT_set(point16_set(1440, 720)), wt);

  /* Strokes under the opaque text box: dashed line, arc, chord, round rectangle, pixel. */
  WmfPen(wht, wt, U_PS_DASH, 0, U_RGB(0, 0, 128));
  WmfBrush(wht, wt, U_BS_HATCHED, U_RGB(0, 0, 255), U_HS_CROSS);
  WmfAppend(U_WMRSETBKCOLOR_set(U_RGB(255, 255, 0)), wt);
  WmfAppend(U_WMRSETBKMODE_set(U_OPAQUE), wt);
  WmfAppend(U_WMRMOVETO_set(point16_set(1080, 360)), wt);
  WmfAppend(U_WMRLINETO_set(point16_set(1440, 720)), wt);
  WmfAppend(
      U_WMRARC_set(point16_set(1440, 540), point16_set(1260, 360), Rect16(1080, 360, 1440, 720)),
      wt);
  WmfAppend(
      U_WMRCHORD_set(point16_set(1080, 540), point16_set(1260, 720), Rect16(1080, 360, 1440, 720)),
      wt);
  WmfAppend(U_WMRROUNDRECT_set(90, 90, Rect16(1100, 380, 1400, 700)), wt);
  WmfAppend(U_WMRSETPIXEL_set(U_RGB(255, 0, 0), point16_set(1200, 500)), wt);
  WmfAppend(U_WMRSETTEXTALIGN_set(U_TA_UPDATECP), wt);
  WmfAppend(U_WMRMOVETO_set(point16_set(1100, 600)), wt);
  WmfAppend(U_WMRTEXTOUT_set(point16_set(0, 0), "ab"), wt);
  WmfAppend(U_WMRTEXTOUT_set(point16_set(0, 0), "cd"), wt);
  WmfAppend(U_WMRSETTEXTALIGN_set(U_TA_TOP), wt);

  /* Clipped fill, undone by RestoreDC. */
  WmfAppend(U_WMRSAVEDC_set(), wt);
  WmfAppend(U_WMRINTERSECTCLIPRECT_set(Rect16(0, 0, 720, 720)), wt);
  WmfAppend(U_WMREXCLUDECLIPRECT_set(Rect16(0, 0, 240, 240)), wt);
  WmfBrush(wht, wt, U_BS_SOLID, U_RGB(255, 0, 255), 0);
  WmfAppend(U_WMRPATBLT_set(point16_set(0, 0), point16_set(1440, 720), U_PATCOPY), wt);
  WmfAppend(U_WMRRESTOREDC_set(-1), wt);

  /* Hollow poly-polygon. */
  WmfPen(wht, wt, U_PS_NULL, 0, U_RGB(0, 0, 0));
  WmfBrush(wht, wt, U_BS_SOLID, U_RGB(255, 0, 0), 0);
  WmfAppend(U_WMRSETPOLYFILLMODE_set(U_ALTERNATE), wt);
  const uint16_t counts[2] = {4, 4};
  const U_POINT16 squares[8] = {
      point16_set(1080, 0),  point16_set(1440, 0),  point16_set(1440, 360), point16_set(1080, 360),
      point16_set(1170, 90), point16_set(1350, 90), point16_set(1350, 270), point16_set(1170, 270)};
  WmfAppend(U_WMRPOLYPOLYGON_set(2, counts, squares), wt);

  /* Pie, the first quarter counterclockwise. */
  WmfBrush(wht, wt, U_BS_SOLID, U_RGB(0, 255, 0), 0);
  WmfAppend(
      U_WMRPIE_set(point16_set(1080, 540), point16_set(900, 360), Rect16(720, 360, 1080, 720)), wt);

  /* 4-bit picture stretched. */
  U_RGBQUAD colours4[2] = {U_BGR(0, 0, 0), U_BGR(255, 128, 0)};
  PU_BITMAPINFO bmi4 =
      bitmapinfo_set(bitmapinfoheader_set(2, 1, 1, 4, U_BI_RGB, 4, 3780, 3780, 2, 0), colours4);
  const char px4[4] = {0x01, 0, 0, 0};
  WmfAppend(U_WMRSTRETCHDIB_set(point16_set(240, 540), point16_set(240, 180), point16_set(0, 0),
                                point16_set(2, 1), U_DIB_RGB_COLORS, U_SRCCOPY, bmi4, 4, px4),
            wt);
  free(bmi4);

  /* 8-bit pattern brush. */
  U_RGBQUAD grey[1] = {U_BGR(128, 128, 128)};
  PU_BITMAPINFO bmi8 =
      bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 8, U_BI_RGB, 8, 3780, 3780, 1, 0), grey);
  const char px8[8] = {0};
  WmfAppend(wcreatedibpatternbrush_srcdib_set(&ih, wht, U_DIB_RGB_COLORS, bmi8, 8, px8), wt);
  free(bmi8);
  WmfAppend(wselectobject_set(ih, wht), wt);
  WmfAppend(U_WMRRECTANGLE_set(Rect16(480, 540, 720, 720)), wt);

  /* 32-bit picture copied 1:1 into the opaque box's corner, then the box itself. */
  PU_BITMAPINFO bmi32 =
      bitmapinfo_set(bitmapinfoheader_set(1, 1, 1, 32, U_BI_RGB, 4, 3780, 3780, 0, 0), NULL);
  const char px32[4] = {0, 0, (char)255, 0};
  WmfAppend(U_WMRDIBBITBLT_set(point16_set(1100, 380), point16_set(1, 1), point16_set(0, 0),
                               U_SRCCOPY, bmi32, 4, px32),
            wt);
  free(bmi32);
  U_FONT* font = U_FONT_set(-150, 0, 0, 0, 400, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                            U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, "Sans");
  WmfAppend(wcreatefontindirect_set(&ih, wht, font), wt);
  free(font);
  WmfAppend(wselectobject_set(ih, wht), wt);
  WmfAppend(U_WMRSETBKCOLOR_set(U_RGB(0, 255, 255)), wt);
  int16_t dx[1] = {120};
  /* The library writes this record's box in reverse order; the format stores left, top, right,
     bottom, so the box goes in reversed. */
  WmfAppend(U_WMREXTTEXTOUT_set(point16_set(1100, 380), 1, U_ETO_OPAQUE, "x", dx,
                                Rect16(720, 1440, 360, 1080)),
            wt);
  WmfAppend(wdeleteobject_set(&ih, wht), wt);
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
  EmfAppend(
      U_EMRHEADER_set(bounds, frame, NULL, 0, NULL, sizel_set(960, 960), sizel_set(254, 254), 0),
      et);
  EmfAppend(U_EMRSETMAPMODE_set(U_MM_TEXT), et);
  EmfAppend(selectobject_set(U_NULL_PEN, eht), et);
  EmfAppend(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)), et);
  EmfAppend(selectobject_set(ih, eht), et);
  EmfAppend(U_EMRRECTANGLE_set(rectl_set(pointl_set(24, 0), pointl_set(48, 24))), et);
  EmfAppend(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 0, 255), 0)), et);
  EmfAppend(selectobject_set(ih, eht), et);
  EmfAppend(U_EMRRECTANGLE_set(rectl_set(pointl_set(48, 24), pointl_set(96, 48))), et);
  EmfAppend(U_EMREOF_set(0, NULL, et), et);
  Check(emf_finish(et, eht), "emf_finish");
  emf_free(&et);
  emf_htable_free(&eht);
}

/* records.emf: the same device and frame as shapes.emf; bounds equal to the frame. A green
   ellipse over (0,0)-(48,48) drawn inside a saved clip, a black polyline, a poly-polygon,
   a pie and a 2 x 2 24-bit picture stretched over (72,24)-(96,48). Checked spots: (24,24)
   green, (84,30) the picture's top left (magenta). */
static void WriteRecordsEmf(void) {
  EMFTRACK* et;
  EMFHANDLES* eht;
  uint32_t ih;
  Check(emf_start(PathOf("records.emf"), 8192, 4096, &et), "emf_start");
  Check(emf_htable_create(16, 16, &eht), "emf_htable_create");
  U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(95, 47));
  U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(2540, 1270));
  EmfAppend(
      U_EMRHEADER_set(bounds, frame, NULL, 0, NULL, sizel_set(960, 960), sizel_set(254, 254), 0),
      et);
  EmfAppend(U_EMRSAVEDC_set(), et);
  EmfAppend(U_EMRINTERSECTCLIPRECT_set(rectl_set(pointl_set(0, 0), pointl_set(48, 48))), et);
  EmfAppend(selectobject_set(U_NULL_PEN, eht), et);
  EmfAppend(createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, U_RGB(0, 255, 0), 0)), et);
  EmfAppend(selectobject_set(ih, eht), et);
  EmfAppend(U_EMRELLIPSE_set(rectl_set(pointl_set(0, 0), pointl_set(48, 48))), et);
  EmfAppend(U_EMRRESTOREDC_set(-1), et);
  EmfAppend(createpen_set(&ih, eht, logpen_set(U_PS_SOLID, point32_set(2, 2), U_RGB(0, 0, 0))), et);
  EmfAppend(selectobject_set(ih, eht), et);
  U_POINTL line[3] = {pointl_set(50, 2), pointl_set(70, 20), pointl_set(94, 2)};
  EmfAppend(U_EMRPOLYLINE_set(rectl_set(pointl_set(50, 2), pointl_set(94, 20)), 3, line), et);
  const uint32_t counts[2] = {3, 3};
  const U_POINT16 triangles[6] = {point16_set(50, 46), point16_set(60, 26), point16_set(70, 46),
                                  point16_set(52, 45), point16_set(60, 30), point16_set(68, 45)};
  EmfAppend(U_EMRPOLYPOLYGON16_set(rectl_set(pointl_set(50, 26), pointl_set(70, 46)), 2, counts, 6,
                                   triangles),
            et);
  EmfAppend(U_EMRPIE_set(rectl_set(pointl_set(20, 30), pointl_set(40, 46)), pointl_set(40, 38),
                         pointl_set(30, 30)),
            et);
  U_BITMAPINFOHEADER bmih = bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 3780, 3780, 0, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bmih, NULL);
  char px[16] = {0,         (char)255, 0,         0,         (char)255, (char)255, 0, 0,
                 (char)255, 0,         (char)255, (char)255, (char)255, 0,         0, 0};
  EmfAppend(U_EMRSTRETCHDIBITS_set(rectl_set(pointl_set(72, 24), pointl_set(95, 47)),
                                   pointl_set(72, 24), pointl_set(24, 24), pointl_set(0, 0),
                                   pointl_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 16, px),
            et);
  free(bmi);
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
  WriteRecordsWmf();
  WriteRecordsEmf();
  return 0;
}
