#pragma once

#include <QPixmap>
#include <QString>

// The six small pictures of the marker-type list, drawn once on first use
// and kept for the life of the application:
//   TransparentEye_25x25   25 x 25, dark with a transparent eye, drawn over
//                          a rectangle of the state colour
//   iconsUnlockTIFF        an open padlock
//   iconsLockTIFF          a closed padlock
//   iconsSyncBroadcastTIFF the broadcast arrows
//   iconsSyncListenTIFF    the listen arrow
//   iconsSyncTIFF          the plain sync arrows
namespace MarkerSettingsPictures {

// The picture of that name; an empty pixmap for any other name.
const QPixmap& picture(const QString& name);

} // namespace MarkerSettingsPictures
