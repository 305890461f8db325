play
