#include "ui/board/BoardPictures.h"

namespace kelvane::ui
{
const BoardPictures& BoardPictures::get()
{
    static const BoardPictures pictures;
    return pictures;
}
} // namespace kelvane::ui
