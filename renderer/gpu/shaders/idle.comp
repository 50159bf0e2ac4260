#version 450
// Does nothing: a cheap dispatch the idle thread submits.
layout(local_size_x = 1) in;
void main() {}
