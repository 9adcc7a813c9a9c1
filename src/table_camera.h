#pragma once
// The arithmetic of the table's cameras and floating scores that needs no
// scene: the field-of-view conversion and the score pop.

// A camera node's horizontal field of view (radians, made for a 16:9
// screen) as the vertical field of view the table draws with. Portrait
// (without a custom viewport) widens it by 4/3 first.
float tableVerticalFov(float horizontalFov, bool portrait);

// The size of a floating score of that age (0 to 1): a major score pops up
// over its first quarter; every score shrinks away over its last sixth.
float score3dScale(float age, bool major);
// How far it has risen.
float score3dRise(float age, bool major);
