! The ratio table of two peakgrid tables, cell by cell, written from the table layouts:
!
!   gridquot_ratio NUM DEN OUT-NAME MODE > OUT
!
! MODE log: cells are 10**(num - den) (the tables hold log10 values); plain: num/den.
! Lines 1-9 are the header of the ratio table; rows are (T3,F4.2,T9,20(1X,F6.3)).
! The grids are assumed equal (the refusal of different grids is a hand-checked case).
program gridquot_ratio
  use free_format
  implicit none
  character(len=80) :: num_name, den_name, out_name, mode
  character(len=40) :: kind
  character(len=80) :: line4n, line4d
  character(len=14) :: maglabel, distlabel
  character(len=165) :: heading
  character(len=80) :: line2
  real :: maglow, maghigh, dmag, rlow, rhigh, dlogr
  integer :: nmag, ndist, i, j
  real :: rn(31), rd(31), q(30)
  logical :: logs

  call get_command_argument(1, num_name)
  call get_command_argument(2, den_name)
  call get_command_argument(3, out_name)
  call get_command_argument(4, mode)
  logs = trim(mode) == 'log'

  open (10, file=num_name, status='old', action='read')
  open (11, file=den_name, status='old', action='read')
  read (10, '(A)') kind
  read (10, *)
  read (10, *)
  read (10, '(A)') line4n
  read (10, '(A)') maglabel
  read (10, *) maglow, maghigh, dmag, nmag
  read (10, '(A)') distlabel
  read (10, *) rlow, rhigh, dlogr, ndist
  read (10, '(A)') heading
  do i = 1, 3
    read (11, *)
  end do
  read (11, '(A)') line4d
  do i = 1, 5
    read (11, *)
  end do

  write (*, '(2A)') ' Arithmetic ratio of ground motions for the', &
    ' parameter given in the next line'
  line2 = kind//' | '//trim(num_name)//' divided by '//trim(den_name)//' = '//trim(out_name)
  write (*, '(A)') line2
  write (*, '(A)') line4n
  write (*, '(A)') line4d
  write (*, '(A)') maglabel
  write (*, '(A)') free_real(maglow)//free_real(maghigh)//free_real(dmag)//free_int(nmag)
  write (*, '(A)') distlabel
  write (*, '(A)') free_real(rlow)//free_real(rhigh)//free_real(dlogr)//free_int(ndist)
  write (*, '(A)') heading
  do j = 1, ndist
    read (10, *) (rn(i), i = 1, nmag + 1)
    read (11, *) (rd(i), i = 1, nmag + 1)
    do i = 1, nmag
      if (logs) then
        q(i) = 10.0**(rn(i + 1) - rd(i + 1))
      else
        q(i) = rn(i + 1)/rd(i + 1)
      end if
    end do
    write (*, '(T3,F4.2,T9,20(1X,F6.3))') rn(1), (q(i), i = 1, nmag)
  end do
end program gridquot_ratio
