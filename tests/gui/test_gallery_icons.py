"""The "Icons" gallery section under Xvfb: standard icon discs and symbols, a proportional icon,
icon views (scaled, accent, image list), picture controls in several draw modes and mirrored, with
screenshots in the light and the dark theme (build/artifacts)."""
import unittest

from guitools import BACKGROUND, GalleryTestCase, blend, hex_colour
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

DISC = {"Icon_Checkmark": "#6CCB5F", "Icon_Error": "#FF99A4", "Icon_Question": "#B0C5D6",
        "Icon_Information": "#B0C5D6", "Icon_Warning": "#FCE100", "Icon_Star": "#FCE100"}
FOREGROUND = {"light": hex_colour("#1A1B1B"), "dark": hex_colour("#FFFFFF")}
RED, GREEN, BLUE, YELLOW = (0xE0, 0x10, 0x10), (0x00, 0xA0, 0x00), (0x10, 0x40, 0xE0), (0xF0, 0xD0, 0x00)


class GalleryIcons(GalleryTestCase):
    def test_icons_in_both_themes(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                run = self.start("Icons", theme)
                page = run.rect("Page")
                background = BACKGROUND[theme]
                checks = [("page", (page[0] + 5, page[3] - 5), background, 2)]
                for name, colour in DISC.items():
                    checks.append((f"{name} disc", run.at(name, 30, 53), hex_colour(colour), 6))
                checks += [
                    ("no icon draws nothing", run.at("Icon_None"), background, 2),
                    ("accent disc", run.at("Icon_Accent", 30, 53), run.accent, 12),
                    # Symbols in the theme's foreground: a point on the check mark's first stroke and
                    # the crossing of the error cross.
                    ("check mark stroke", run.at("Icon_Checkmark", 18, 36), FOREGROUND[theme], 60),
                    ("error cross", run.at("Icon_Error", 30, 30), FOREGROUND[theme], 60),
                    ("disc is round", run.at("Icon_Checkmark", 2, 2), background, 6),
                ]
                shot = self.expect(f"gallery-icons-{theme}", checks, crop=page)
                # Image-list picture in the icon view: its four quadrants, fitted into 60 x 60.
                left, top, right, bottom = run.rect("View_ImageList")
                self.assertTrue(self.close(shot.pixel(left + 20, top + 20), RED), shot.pixel(left + 20, top + 20))
                self.assertTrue(self.close(shot.pixel(right - 20, bottom - 20), YELLOW), shot.pixel(right - 20, bottom - 20))

    @staticmethod
    def close(seen, colour, tolerance=12):
        return all(abs(a - b) <= tolerance for a, b in zip(seen, colour))

    def test_proportional_icon_is_square(self):
        run = self.start("Icons")
        left, top, right, bottom = run.rect("Icon_Proportional")
        self.assertEqual((right - left, bottom - top), (80, 80))

    def test_scaled_icon_view_stays_inside_its_centred_box(self):
        run = self.start("Icons")
        left, top, right, bottom = run.rect("View_Half")  # 60 x 40 at scale 0.5: a 20 x 20 icon
        shot = self.shot("icons-view-half")
        background = BACKGROUND["light"]
        inner = (left + 20, top + 10, left + 40, top + 30)
        self.assertGreater(20 * 20 - shot.count(inner, background, 30), 20, "no icon in the centred 20 x 20 box")
        self.assertEqual(shot.count((left, top, left + 18, bottom), background, 8), 18 * (bottom - top))
        self.assertEqual(shot.count((left + 42, top, right, bottom), background, 8), (right - left - 42) * (bottom - top))
        accent = self.start("Icons")
        a_left, a_top, a_right, a_bottom = accent.rect("View_Accent")
        shot = self.shot("icons-view-accent")
        self.assertGreater(shot.count((a_left, a_top, a_right, a_bottom), accent.accent, 20), 100)

    def test_pictures_by_draw_mode(self):
        run = self.start("Icons")
        background = BACKGROUND["light"]

        def at(name, dx, dy):
            return run.at(name, dx, dy)

        self.expect("icons-pictures", [
            # Stretch: the quadrants in the corners.
            ("stretch top-left", at("Image_Stretch", 8, 8), RED, 12),
            ("stretch top-right", at("Image_Stretch", -8, 8), GREEN, 12),
            ("stretch bottom-left", at("Image_Stretch", 8, -8), BLUE, 12),
            ("stretch bottom-right", at("Image_Stretch", -8, -8), YELLOW, 12),
            # Mirrored left to right.
            ("flipped top-left", at("Image_FlipX", 8, 8), GREEN, 12),
            ("flipped top-right", at("Image_FlipX", -8, 8), RED, 12),
            # Natural size centred in 110 x 80: (23, 16) to (87, 64); the corners show the page.
            ("centre corner", at("Image_Center", 5, 5), background, 4),
            ("centre picture", at("Image_Center", 28, 20), RED, 12),
            ("centre right edge", at("Image_Center", 92, 40), background, 4),
            # Normal: natural size at the top-left.
            ("normal picture", at("Image_Normal", 5, 5), RED, 12),
            ("normal outside", at("Image_Normal", 100, 70), background, 4),
            # Tile: the picture again from x = 64.
            ("tile first", at("Image_Tile", 5, 5), RED, 12),
            ("tile second", at("Image_Tile", 69, 5), RED, 12),
            ("tile second row", at("Image_Tile", 5, 53), RED, 12),
            # Fill covers 110 x 82.5 from the top-left: no page shows.
            ("fill bottom-right", at("Image_Fill", -3, -3), YELLOW, 12),
            # Half opacity over the page.
            ("half opacity", at("Image_HalfOpacity", 8, 8), blend(RED, background, 128), 8),
        ])


if __name__ == "__main__":
    unittest.main()
