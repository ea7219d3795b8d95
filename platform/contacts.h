#pragma once
// Contacts in the plane: circle and box colliders on objects, checked once a frame (after the
// frame's updates and routines). When two colliders start or stop overlapping, the contact
// listeners on both objects hear of it: trigger events when either collider is a trigger,
// collision events otherwise. Colliders on one object never touch each other.
//
// Shapes follow their transforms: a box turns and scales with its object; a circle's radius
// scales with the larger of its object's x and y scales. Only x and y count (a 2D game).
#include "platform/math.h"
#include "platform/object.h"

namespace platform {

enum class ColliderShape { Circle, Box };

class Collider2D final : public Behaviour<Collider2D> {
public:
    ColliderShape shape = ColliderShape::Circle;
    float radius = 0.5f;  // circle, in the object's units
    Vec2 size{1, 1};      // box, in the object's units
    Vec2 offset{};        // centre of the shape in the object's units
    bool isTrigger = false;

    // Whether the two shapes overlap now (touching counts).
    bool Overlaps(const Collider2D& other) const;
    // How many colliders this one overlaps as of the last check.
    int ContactCount() const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
};

// Implemented by components that want to hear of their object's contacts.
class ContactListener {
public:
    virtual ~ContactListener() = default;
    virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }
    virtual void OnTriggerExit2D(Collider2D& other) { (void)other; }
    virtual void OnCollisionEnter2D(Collider2D& other) { (void)other; }
    virtual void OnCollisionExit2D(Collider2D& other) { (void)other; }
};

// Checks the current scene's contacts now (the frame loop does this once a frame; tests may
// call it after moving things by hand).
void CheckContacts();

}  // namespace platform
