/*
 * Shares textures among a window's nodes and recycles them when released. window_texture looks for
 * a picture among the shown textures, then on the shelf, and only then makes one. The nodes own a
 * shown texture, which is tracked here by a weak pointer; the deleter of the shared pointer calls
 * shelve, which hands ownership back to the window's entry. forget_picture_texture withdraws one
 * picture from every window, and forget drops a whole window. One mutex guards all this state.
 */
#include "window_textures.h"

#include <QQuickWindow>
#include <QSGTexture>

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brisquelle {
namespace {

struct Shelved {
    qint64 picture_key;
    std::unique_ptr<QSGTexture> texture;
    qsizetype bytes;
};

// One window's textures, for as long as its scene graph lasts.
struct Textures {
    std::uint64_t generation = 0;
    std::unordered_map<qint64, std::weak_ptr<QSGTexture>> shown;
    std::list<Shelved> shelf;  // most recently released first
    // List iterators stay valid while other elements come and go, so a shelved texture is unlinked
    // without a walk.
    std::unordered_map<qint64, std::list<Shelved>::iterator> on_shelf;
    qsizetype shelf_bytes = 0;
    std::unordered_set<qint64> forgotten;  // shown pictures that no item will ask for again once released
    QMetaObject::Connection invalidated;
    QMetaObject::Connection destroyed;
};

// Not recursive: dropping the last shared pointer to a texture runs shelve, which takes this lock,
// so that must not happen while it is held.
std::mutex lock;
std::uint64_t generations = 0;
qint64 made = 0;

// Never destroyed: the last nodes may go after the statics.
std::map<const QQuickWindow*, Textures>& windows() {
    static auto* all = new std::map<const QQuickWindow*, Textures>();
    return *all;
}

// Drops `window`'s textures: on its scene graph's thread while the graphics resources still exist, or with the
// window. The textures go after the lock.
void forget(const QQuickWindow* window) {
    std::optional<Textures> gone;
    std::lock_guard guard(lock);
    const auto found = windows().find(window);
    if (found == windows().end()) return;
    QObject::disconnect(found->second.invalidated);
    QObject::disconnect(found->second.destroyed);
    gone.emplace(std::move(found->second));
    windows().erase(found);
}

// Finds or creates the window's entry; the caller holds the lock. Only a fresh entry connects the
// signals, and forget cuts them, so a scene graph that comes back starts with a new generation.
Textures& textures_of(QQuickWindow& window) {
    const auto [found, fresh] = windows().try_emplace(&window);
    Textures& textures = found->second;
    if (fresh) {
        textures.generation = ++generations;
        textures.invalidated = QObject::connect(
            &window, &QQuickWindow::sceneGraphInvalidated, &window, [at = &window] { forget(at); },
            Qt::DirectConnection);
        textures.destroyed = QObject::connect(&window, &QObject::destroyed, [at = &window] { forget(at); });
    }
    return textures;
}

// Puts a texture no node shows any more on its window's shelf, making room from the least recently released; a
// texture of a scene graph that went is deleted.
void shelve(const QQuickWindow* window, std::uint64_t generation, qint64 picture_key, qsizetype bytes,
            QSGTexture* released) {
    // Declared before the guard, like `gone`, so that what they still own is deleted after the
    // unlock, on the early returns too.
    std::unique_ptr<QSGTexture> texture(released);
    std::vector<std::unique_ptr<QSGTexture>> gone;
    std::lock_guard guard(lock);
    const auto found = windows().find(window);
    // A deleter issued under generation 1 finds no match once this address has generation 2, so
    // its texture is not shelved for another scene graph.
    if (found == windows().end() || found->second.generation != generation) return;
    Textures& textures = found->second;
    if (const auto shown = textures.shown.find(picture_key);
        shown != textures.shown.end() && shown->second.expired())
        textures.shown.erase(shown);
    if (textures.forgotten.erase(picture_key) != 0) return;
    textures.shelf.push_front(Shelved{picture_key, std::move(texture), bytes});
    textures.on_shelf[picture_key] = textures.shelf.begin();
    textures.shelf_bytes += bytes;
    // With 10 MiB shelved, releasing 8 more makes 18, over the budget of 16: the 10 go and the 8
    // stay. A picture larger than the budget evicts everything, itself included; the sum is then
    // 0, so the loop ends before back() meets an empty list.
    while (textures.shelf_bytes > kTextureShelfBytes) {
        Shelved& oldest = textures.shelf.back();
        textures.shelf_bytes -= oldest.bytes;
        textures.on_shelf.erase(oldest.picture_key);
        gone.push_back(std::move(oldest.texture));
        textures.shelf.pop_back();
    }
}

}  // namespace

std::shared_ptr<QSGTexture> window_texture(QQuickWindow& window, const QImage& picture) {
    const qint64 key = picture.cacheKey();
    std::lock_guard guard(lock);
    Textures& textures = textures_of(window);
    std::weak_ptr<QSGTexture>& kept = textures.shown[key];
    if (std::shared_ptr<QSGTexture> texture = kept.lock()) return texture;
    std::unique_ptr<QSGTexture> texture;
    if (const auto shelved = textures.on_shelf.find(key); shelved != textures.on_shelf.end()) {
        texture = std::move(shelved->second->texture);
        textures.shelf_bytes -= shelved->second->bytes;
        textures.shelf.erase(shelved->second);
        textures.on_shelf.erase(shelved);
    } else {
        QQuickWindow::CreateTextureOptions options = QQuickWindow::TextureCanUseAtlas;
        if (picture.hasAlphaChannel()) options |= QQuickWindow::TextureHasAlphaChannel;
        texture.reset(window.createTextureFromImage(picture, options));
        if (!texture) return nullptr;
        ++made;
    }
    // The deleter uses the window's address only as a map key, so it may run after the window is
    // gone. The size is captured because the picture may not last as long.
    std::shared_ptr<QSGTexture> shared(
        texture.release(), [at = &window, generation = textures.generation, key, bytes = picture.sizeInBytes()](
                               QSGTexture* released) { shelve(at, generation, key, bytes, released); });
    kept = shared;
    return shared;
}

void forget_picture_texture(qint64 picture_key) {
    std::vector<std::unique_ptr<QSGTexture>> gone;
    std::lock_guard guard(lock);
    for (auto& [_, textures] : windows()) {
        if (const auto shelved = textures.on_shelf.find(picture_key); shelved != textures.on_shelf.end()) {
            textures.shelf_bytes -= shelved->second->bytes;
            gone.push_back(std::move(shelved->second->texture));
            textures.shelf.erase(shelved->second);
            textures.on_shelf.erase(shelved);
        } else if (const auto shown = textures.shown.find(picture_key);
                   shown != textures.shown.end() && !shown->second.expired()) {
            // Nodes still draw this texture, so it is only marked; shelve uses up the mark on
            // release and deletes the texture instead of keeping it.
            textures.forgotten.insert(picture_key);
        }
    }
}

qint64 window_textures_made() {
    std::lock_guard guard(lock);
    return made;
}

qsizetype shelved_texture_bytes(const QQuickWindow& window) {
    std::lock_guard guard(lock);
    const auto found = windows().find(&window);
    return found == windows().end() ? 0 : found->second.shelf_bytes;
}

}  // namespace brisquelle
