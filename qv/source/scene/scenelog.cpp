/*
 * Defines the scene log channel as a child of log_qv.
 */
#include "scene/scenelog.h"

namespace Qv {

Log log_scene(log_qv, PureString("scene"), LogNotice);

} // namespace Qv
