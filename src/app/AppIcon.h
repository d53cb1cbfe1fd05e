#pragma once

#include <QIcon>
#include <QImage>

// The application's icon (packaging/org.telvara.Vantrel.svg, compiled in as a resource), drawn
// with the SVG renderer so that no image plugin is needed at run time.

// The icon as a square picture of size x size pixels; a null image if the resource is missing.
QImage RenderAppIcon(int size);

// The icon for windows: the same drawing at the sizes window systems and task bars ask for.
QIcon AppIcon();
